#include "meter/ReadingValue.h"

#include <array>
#include <cmath>
#include <limits>

namespace ReadingValue {
namespace {

struct UnitRow
{
    QStringView recorded;
    Unit unit;
};

// Every unit text the decoder writes, and the same units as people write them (files from
// elsewhere, or read back from CSV), with their base unit.
const std::array<UnitRow, 27> &unitRows()
{
    static const std::array<UnitRow, 27> rows {{
        {u"V", {u"V"_qs, u"V"_qs, 0}},      {u"v", {u"V"_qs, u"V"_qs, 0}}, // diode test
        {u"mV", {u"mV"_qs, u"V"_qs, -3}},   {u"#", {u"°C"_qs, u"°C"_qs, 0}},
        {u"?", {u"°F"_qs, u"°F"_qs, 0}},    {u"*", {u"Ω"_qs, u"Ω"_qs, 0}},
        {u"K *", {u"kΩ"_qs, u"Ω"_qs, 3}},   {u"M *", {u"MΩ"_qs, u"Ω"_qs, 6}},
        {u"nF", {u"nF"_qs, u"F"_qs, -9}},   {u"uF", {u"µF"_qs, u"F"_qs, -6}},
        {u"mA", {u"mA"_qs, u"A"_qs, -3}},   {u"uA", {u"µA"_qs, u"A"_qs, -6}},
        {u"A", {u"A"_qs, u"A"_qs, 0}},      {u"<", {u"°"_qs, u"°"_qs, 0}}, // dwell angle
        {u"\u2039", {u"°"_qs, u"°"_qs, 0}}, // the dwell sign as an 8-bit code page shows "<"
        {u"Hz", {u"Hz"_qs, u"Hz"_qs, 0}},   {u"kHz", {u"kHz"_qs, u"Hz"_qs, 3}},
        {u"MHz", {u"MHz"_qs, u"Hz"_qs, 6}}, {u"%", {u"%"_qs, u"%"_qs, 0}},
        {u"Ω", {u"Ω"_qs, u"Ω"_qs, 0}},      {u"kΩ", {u"kΩ"_qs, u"Ω"_qs, 3}},
        {u"MΩ", {u"MΩ"_qs, u"Ω"_qs, 6}},    {u"°C", {u"°C"_qs, u"°C"_qs, 0}},
        {u"°F", {u"°F"_qs, u"°F"_qs, 0}},   {u"µF", {u"µF"_qs, u"F"_qs, -6}},
        {u"µA", {u"µA"_qs, u"A"_qs, -6}},   {u"°", {u"°"_qs, u"°"_qs, 0}},
    }};
    return rows;
}

const Unit &rpm()
{
    static const Unit unit {u"rpm"_qs, u"rpm"_qs, 0};
    return unit;
}

const Unit &ohm()
{
    static const Unit unit {u"Ω"_qs, u"Ω"_qs, 0};
    return unit;
}

// The shown unit texts that read back as another recorded text than their own.
constexpr std::array<std::array<QStringView, 2>, 8> unitsBack {{
    {u"Ω", u"*"},
    {u"kΩ", u"K *"},
    {u"MΩ", u"M *"},
    {u"°C", u"#"},
    {u"°F", u"?"},
    {u"µF", u"uF"},
    {u"µA", u"uA"},
    {u"°", u"<"},
}};

// The decoder's range texts that hold a stand-in, as people write them.
constexpr std::array<std::array<QStringView, 2>, 6> shownRanges {{
    {u"400 *", u"400 Ω"},
    {u"4k *", u"4 kΩ"},
    {u"40 k *", u"40 kΩ"},
    {u"400k *", u"400 kΩ"},
    {u"4M *", u"4 MΩ"},
    {u"40 M *", u"40 MΩ"},
}};

constexpr QStringView diodeShown = u"DIODE";
constexpr QStringView diodeRecorded = u")";

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A decimal separator: anything that is neither a digit nor a letter nor a sign (the locale
// may give ",", "." or another mark).
bool isSeparator(QChar c)
{
    return !isDigit(c) && !c.isLetter() && c != u'@' && c != u'-' && c != u'+' && !c.isSpace();
}

// How a value text (recorded or shown) is built: sign, the characters before and after the
// one separator, and the kind they make. overloadMark is "@" for recorded texts, "L" for shown.
struct Shape
{
    Kind kind = Kind::NoNumber;
    bool negative = false;
    bool signed_ = false;
    QStringView before, after; // around the separator; after is null when there is none
    QStringView separator;
};

Shape shapeOf(QStringView text, QChar overloadMark)
{
    Shape s;
    text = text.trimmed();
    if (text.isEmpty())
        return s;
    if (text.front() == u'-' || text.front() == u'+') {
        s.negative = text.front() == u'-';
        s.signed_ = true;
        text = text.mid(1);
    }
    // One separator at most, between characters.
    qsizetype sep = -1;
    qsizetype sepEnd = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isSeparator(text[i]))
            continue;
        if (sep >= 0 && i != sepEnd)
            return s; // a second separator
        if (sep < 0)
            sep = i;
        sepEnd = i + 1;
    }
    if (sep == 0 || sepEnd == text.size())
        return s;
    s.before = sep < 0 ? text : text.first(sep);
    s.after = sep < 0 ? QStringView() : text.mid(sepEnd);
    s.separator = sep < 0 ? QStringView() : text.mid(sep, sepEnd - sep);

    // The characters on both sides of the separator as one run, without joining them.
    const qsizetype length = s.before.size() + s.after.size();
    const auto at = [&](qsizetype i) {
        return i < s.before.size() ? s.before[i] : s.after[i - s.before.size()];
    };
    if (length == 0)
        return s;
    qsizetype digits = 0;
    while (digits < length && isDigit(at(digits)))
        ++digits;
    if (digits == length) {
        s.kind = Kind::Number;
    } else if (digits == length - 1 && at(digits) == overloadMark) {
        s.kind = Kind::Overload;
    } else if (!s.signed_ && length == 4 && at(0) == u'o' && at(1) == u'p' && at(2) == u'e'
               && at(3) == u'n') {
        s.kind = Kind::OpenInput;
    }
    return s;
}

constexpr int MaxDigits = 18; // a qint64 holds every mantissa of this many digits

double timesTenTo(double value, int exponent)
{
    // Powers of ten up to 1e22 are exact doubles, so one multiplication or division rounds once.
    static constexpr std::array<double, 23> powers = [] {
        std::array<double, 23> p {};
        double v = 1;
        for (double &x : p) {
            x = v;
            v *= 10;
        }
        return p;
    }();
    if (exponent >= 0 && exponent < int(powers.size()))
        return value * powers[size_t(exponent)];
    if (exponent < 0 && -exponent < int(powers.size()))
        return value / powers[size_t(-exponent)];
    return value * std::pow(10.0, exponent);
}

QString decimalText(bool negative, qint64 mantissa, int exponent)
{
    if (mantissa == 0)
        return u"0"_qs;
    QString digits = QString::number(mantissa);
    if (exponent >= 0) {
        digits += QString(exponent, u'0');
    } else {
        const int point = -exponent;
        if (digits.size() <= point)
            digits.prepend(QString(point - digits.size() + 1, u'0'));
        digits.insert(digits.size() - point, u'.');
        while (digits.endsWith(u'0'))
            digits.chop(1);
        if (digits.endsWith(u'.'))
            digits.chop(1);
    }
    if (negative)
        digits.prepend(u'-');
    return digits;
}

} // namespace

double Value::inUnit() const
{
    if (kind != Kind::Number)
        return std::numeric_limits<double>::quiet_NaN();
    const double v = timesTenTo(double(mantissa), exponent);
    return negative ? -v : v;
}

std::optional<double> Value::inBase() const
{
    if (kind != Kind::Number || !unit.known())
        return std::nullopt;
    const double v = timesTenTo(double(mantissa), exponent + unit.exponent);
    return negative ? -v : v;
}

QString Value::inUnitText() const
{
    return kind == Kind::Number ? decimalText(negative, mantissa, exponent) : QString();
}

QString Value::inBaseText() const
{
    if (kind != Kind::Number || !unit.known())
        return {};
    return decimalText(negative, mantissa, exponent + unit.exponent);
}

QString Value::reason() const
{
    switch (kind) {
    case Kind::Number:
        return {};
    case Kind::Overload:
        return u"overload"_qs;
    case Kind::OpenInput:
        return u"open input"_qs;
    case Kind::NoNumber:
        break;
    }
    return u"not a number"_qs;
}

Unit unitOf(QStringView unitText, QStringView functionText)
{
    // Engine speed keeps the unit text of the reading before it; continuity sets none.
    if (functionText == u"RPM")
        return rpm();
    if (functionText == u"CTN")
        return ohm();
    const QStringView unit = unitText.trimmed();
    for (const UnitRow &row : unitRows())
        if (row.recorded == unit)
            return row.unit;
    return {unit.toString(), {}, 0};
}

Value of(QStringView valueText, QStringView unitText, QStringView functionText)
{
    Value v;
    v.unit = unitOf(unitText, functionText);
    const Shape s = shapeOf(valueText, u'@');
    v.kind = s.kind;
    v.negative = s.negative;
    if (s.kind != Kind::Number)
        return v;
    if (s.before.size() + s.after.size() > MaxDigits) {
        v.kind = Kind::NoNumber;
        return v;
    }
    for (QChar c : s.before)
        v.mantissa = v.mantissa * 10 + (c.unicode() - u'0');
    for (QChar c : s.after)
        v.mantissa = v.mantissa * 10 + (c.unicode() - u'0');
    v.exponent = -int(s.after.size());
    return v;
}

QString shownFunction(QStringView functionText)
{
    return functionText == diodeRecorded ? diodeShown.toString() : functionText.toString();
}

QString recordedFunction(QStringView shown)
{
    return shown == diodeShown ? diodeRecorded.toString() : shown.toString();
}

QString shownUnit(QStringView unitText, QStringView functionText)
{
    return unitOf(unitText, functionText).shown;
}

QString recordedUnit(QStringView shown, QStringView recordedFunctionText)
{
    // What the decoder recorded beside engine speed and continuity is not in the file: such a
    // row reads back with no unit text.
    if ((recordedFunctionText == u"RPM" && shown == u"rpm")
        || (recordedFunctionText == u"CTN" && shown == u"Ω"))
        return {};
    if (recordedFunctionText == diodeRecorded && shown == u"V")
        return u"v"_qs;
    for (const auto &[plain, recorded] : unitsBack)
        if (plain == shown)
            return recorded.toString();
    return shown.toString();
}

QString shownRange(QStringView rangeText)
{
    for (const auto &[recorded, plain] : shownRanges)
        if (recorded == rangeText)
            return plain.toString();
    QString text = rangeText.toString();
    text.replace(u'*', u'Ω');
    return text;
}

QString recordedRange(QStringView shown)
{
    for (const auto &[recorded, plain] : shownRanges)
        if (plain == shown)
            return recorded.toString();
    QString text = shown.toString();
    text.replace(u'Ω', u'*');
    return text;
}

namespace {

// The value text again with its separator and overload mark replaced.
QString rebuilt(const Shape &s, QStringView separator, QChar overloadMark)
{
    QString text;
    if (s.signed_)
        text += s.negative ? u'-' : u'+';
    const auto append = [&](QStringView part) {
        for (QChar c : part)
            text += (c == u'@' || c == u'L') && s.kind == Kind::Overload ? overloadMark : c;
    };
    append(s.before);
    if (!s.separator.isNull()) {
        text += separator;
        append(s.after);
    }
    return text;
}

} // namespace

QString shownValue(QStringView valueText)
{
    const Shape s = shapeOf(valueText, u'@');
    if (s.kind == Kind::NoNumber)
        return valueText.toString();
    return rebuilt(s, u".", u'L');
}

QString recordedValue(QStringView shown, QStringView decimalSeparator)
{
    const Shape s = shapeOf(shown, u'L');
    if (s.kind == Kind::NoNumber)
        return shown.toString();
    return rebuilt(s, decimalSeparator, u'@');
}

} // namespace ReadingValue
