/*
 * Turns a --model switch list into ModelSwitches, chooses a ModelProfile (receive handler,
 * caption, scale code, start port) from those switches, and looks up a scale code's dial scale,
 * limit texts and bar maximum. It also builds the window caption by appending a processor suffix.
 * The scale code chosen by selectProfile is the key that profileRow looks up.
 */
#include "app/ModelProfile.h"

#include <QSysInfo>

QStringList ModelSwitches::names()
{
    // The order of this list is the order given in the unknown-switch error message.
    return {u"IFFerrant"_qs, u"Gostel"_qs, u"Brimlow"_qs, u"IFSennick"_qs};
}

std::optional<ModelSwitches> ModelSwitches::parse(const QString &list, QString *error)
{
    ModelSwitches s;
    // Brimlow is cleared here; the other switches keep the struct's defaults.
    s.Brimlow = false;
    // "none" matches regardless of case and surrounding spaces, and returns the switches with
    // nothing named turned on.
    if (list.trimmed().compare(u"none"_qs, Qt::CaseInsensitive) == 0)
        return s;
    const QStringList parts = list.split(u',', Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        if (error)
            *error = u"--model expects switch names separated by commas, or none"_qs;
        return std::nullopt;
    }
    // Names are trimmed and compared without regard to case. A repeated name does no harm, but any
    // unknown name rejects the whole list.
    for (const QString &raw : parts) {
        const QString name = raw.trimmed();
        if (name.compare(u"IFFerrant"_qs, Qt::CaseInsensitive) == 0)
            s.IFFerrant = true;
        else if (name.compare(u"Gostel"_qs, Qt::CaseInsensitive) == 0)
            s.Gostel = true;
        else if (name.compare(u"Brimlow"_qs, Qt::CaseInsensitive) == 0)
            s.Brimlow = true;
        else if (name.compare(u"IFSennick"_qs, Qt::CaseInsensitive) == 0)
            s.IFSennick = true;
        else {
            if (error)
                *error = u"Unknown model switch \""_qs + name + u"\"; known: "_qs
                    + names().join(u", "_qs) + u", none"_qs;
            return std::nullopt;
        }
    }
    return s;
}

// Later switches overwrite earlier ones. With Gostel and Brimlow both on, Brimlow's handler,
// caption and code "4" win. IFSennick leaves scaleCode as set before it, so IFFerrant with
// IFSennick gives NestrelData, the Lumisk caption and code "22".
ModelProfile selectProfile(const ModelSwitches &switches)
{
    ModelProfile p;
    if (switches.IFFerrant) {
        p.receiveHandler = ReceiveHandler::FerrantDATA;
        p.caption = u"Ferrant Interface Program _Ver: 1.00"_qs;
        p.scaleCode = u"22"_qs;
    }
    if (switches.Gostel) {
        p.receiveHandler = ReceiveHandler::GostelData;
        p.caption = u"Dellmar Interface Program _Ver: 1.00"_qs;
        p.scaleCode = u"22"_qs;
    }
    if (switches.Brimlow) {
        p.receiveHandler = ReceiveHandler::GostelData;
        p.caption = u"Brimlow/Carvane Interface Program Ver2.00"_qs;
        p.scaleCode = u"4"_qs;
        p.portNumber = 1;
        p.selectsCom1 = true;
    }
    if (switches.IFSennick) {
        p.receiveHandler = ReceiveHandler::NestrelData;
        p.caption = u"Lumisk Interface Program _Ver: 1.00"_qs;
    }
    return p;
}

std::optional<ProfileRow> profileRow(const QString &scaleCode)
{
    struct Row
    {
        const char16_t *code;
        DialScale scale;
        const char16_t *setMax, *setMin, *minText, *maxText;
        int bar;
    };
    // Each row holds the scale code, the dial scale, the Setmax, SetMin, MinText and MaxText
    // texts, and the bar maximum. "4" uses the default DialScale, and a bar of 0 leaves the bar's
    // maximum unchanged at start.
    static const Row rows[] = {
        {u"6", {6000, 600, 60, 120}, u"6000", u"-6000", u"6001", u"-6001", 0},
        {u"4", DialScale {}, u"4000", u"-4000", u"4001", u"-4001", 0},
        {u"34", {3400, 340, 34, 68}, u"3400", u"-3400", u"3401", u"-3401", 0},
        {u"2", {20000, 200, 20, 40}, u"20000", u"-20000", u"20001", u"-20001", 20},
        // The 22000-count row names its tracker captions the other way round.
        {u"22", {22000, 220, 22, 44}, u"22000", u"-22000", u"-22001", u"22001", 22},
    };
    for (const Row &r : rows) {
        // The code must match exactly; an unlisted code gives nullopt.
        if (scaleCode == QStringView(r.code))
            return ProfileRow {r.scale,
                               QString::fromUtf16(r.setMax),
                               QString::fromUtf16(r.setMin),
                               QString::fromUtf16(r.minText),
                               QString::fromUtf16(r.maxText),
                               r.bar};
    }
    return std::nullopt;
}

QString processorSuffix(bool is32BitProcess, const QString &systemArchitecture)
{
    const bool wide = systemArchitecture == u"x86_64"_qs || systemArchitecture == u"ia64"_qs;
    // "(x64)" is returned only for a 32-bit process on an x86_64 or ia64 system. For example,
    // (true, "x86_64") gives "(x64)", while (false, "x86_64") gives "(x86)".
    return is32BitProcess && wide ? u"(x64)"_qs : u"(x86)"_qs;
}

QString processorSuffix()
{
    // The kernel's architecture, not the one this program was built for.
    return processorSuffix(QSysInfo::WordSize == 32, QSysInfo::currentCpuArchitecture());
}

QString composeCaption(const ModelProfile &profile, const QString &suffix)
{
    // The suffix is appended with no separator.
    return profile.caption + suffix;
}
