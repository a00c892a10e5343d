/*
 * Declares metersim's command-line options and their help texts, then checks the parsed values
 * into Options. addOptions must run before the parser processes the arguments, and parseOptions
 * after. Options left unset keep the defaults the Options struct gives them. Checking stops at the
 * first unusable value, and that value's reason is put into *error.
 */
#include "SimOptions.h"

#include "SimOutput.h"

#include <QCommandLineParser>

void addOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        u"Multimeter simulator: streams readings (11 data bytes, CR, LF) into a new "
        "pseudo-terminal, whose path is the first line printed on standard output. Readings "
        "nobody takes within about two seconds are discarded, as by a serial port no program has "
        "open. SIGINT, SIGTERM and SIGHUP end it cleanly; its end hangs up the line."_qs);
    parser.addHelpOption();
    parser.addOptions({
        {u"rate"_qs, u"Readings per second (fractions allowed; default 3)."_qs, u"N"_qs},
        {u"script"_qs,
         u"What the meter shows: walk (default: every function and range in turn), dcv, ohm, "
         "temp (moving values), overload, open (one fixed reading)."_qs,
         u"NAME"_qs},
        {u"frames"_qs,
         u"Send exactly these readings, in order, repeating: comma-separated frames as a "
         "receiver assembles them (A00012340010D) or their 11 data digits (00012340010)."_qs,
         u"LIST"_qs},
        {u"count"_qs,
         u"Stop after N readings; exits 0 once a reader has taken them all (or "
         "after a few seconds without one)."_qs,
         u"N"_qs},
        {u"seed"_qs, u"Seed of the moving values and the noise (default 1)."_qs, u"N"_qs},
        {u"noise"_qs, u"Probability per reading that one data nibble is changed."_qs, u"P"_qs},
        {u"drop-cr"_qs, u"Probability per reading that its CR is left out."_qs, u"P"_qs},
        {u"garbage"_qs, u"Probability per reading that 1-4 random bytes are inserted."_qs, u"P"_qs},
        {u"start-with-lf"_qs,
         u"Begin the stream with LF so the first reading is a whole frame. Without it the "
         "stream starts with data bytes, as when plugging into a running meter, and a "
         "receiver drops the first reading."_qs},
        {u"link"_qs,
         u"Also make PATH a symbolic link to the pseudo-terminal (replacing an older link), "
         "removed on exit."_qs,
         u"PATH"_qs},
        {u"device"_qs,
         u"Write to this device or file instead of a pseudo-terminal (a serial port is set to "
         "raw 8N1; a plain file is created or emptied)."_qs,
         u"PATH"_qs},
        {u"baud"_qs, u"Line speed for --device on a serial port (default 9600)."_qs, u"N"_qs},
        {u"verbose"_qs,
         u"Print every reading's frame on standard output after the path, and "
         "counts on standard error at the end."_qs},
    });
}

namespace {

// An unset option leaves *out at its default and counts as success.
bool parseProbability(const QCommandLineParser &parser, const QString &name, double *out,
                      QString *error)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const double p = parser.value(name).toDouble(&ok);
    // The negated range test also refuses NaN, since every comparison with NaN is false.
    if (!ok || !(p >= 0 && p <= 1)) {
        *error = u"--"_qs + name + u" wants a probability from 0 to 1"_qs;
        return false;
    }
    *out = p;
    return true;
}

} // namespace

bool parseOptions(const QCommandLineParser &parser, Options *o, QString *error)
{
    // One ok flag is shared; each conversion below overwrites it before it is read.
    bool ok = true;
    if (parser.isSet(u"rate"_qs)) {
        o->rate = parser.value(u"rate"_qs).toDouble(&ok);
        // As with the probabilities, the negated test refuses NaN as well as values outside 0 to
        // 100000.
        if (!ok || !(o->rate > 0 && o->rate <= 100000)) {
            *error = u"--rate wants readings per second, above 0 and at most 100000"_qs;
            return false;
        }
    }
    if (parser.isSet(u"count"_qs)) {
        // Zero is refused here, so an explicit --count never asks for the struct's "no limit"
        // value of 0.
        o->count = parser.value(u"count"_qs).toLongLong(&ok);
        if (!ok || o->count < 1) {
            *error = u"--count wants a whole number of readings, at least 1"_qs;
            return false;
        }
    }
    if (parser.isSet(u"seed"_qs)) {
        // toUInt fails outside 0 to 4294967295, which matches the message.
        o->seed = parser.value(u"seed"_qs).toUInt(&ok);
        if (!ok) {
            *error = u"--seed wants a whole number from 0 to 4294967295"_qs;
            return false;
        }
    }
    if (parser.isSet(u"baud"_qs)) {
        o->baud = parser.value(u"baud"_qs).toInt(&ok);
        // A speed that baudConstant maps to B0 is treated as unsupported.
        if (!ok || baudConstant(o->baud) == B0) {
            *error = u"--baud wants one of 300 600 1200 2400 4800 9600 19200 38400 57600 115200"_qs;
            return false;
        }
    }
    // Both options are tested for presence before either value is read, so this conflict is
    // reported ahead of a bad script name or frame list.
    if (parser.isSet(u"script"_qs) && parser.isSet(u"frames"_qs)) {
        *error = u"--script and --frames exclude each other"_qs;
        return false;
    }
    if (parser.isSet(u"script"_qs)) {
        o->script = parser.value(u"script"_qs);
        if (!MeterScript::names().contains(o->script)) {
            *error = u"unknown script \""_qs + o->script + u"\"; the scripts are: "_qs
                + MeterScript::names().join(u", "_qs);
            return false;
        }
    }
    if (parser.isSet(u"frames"_qs)) {
        // parseList fills error itself when it fails, so a plain return false follows.
        const auto frames = SimReading::parseList(parser.value(u"frames"_qs), error);
        if (!frames)
            return false;
        o->frames = *frames;
    }
    // The || chain stops at the first bad probability, so its message is the one reported.
    if (!parseProbability(parser, u"noise"_qs, &o->noise.flip, error)
        || !parseProbability(parser, u"drop-cr"_qs, &o->noise.dropCr, error)
        || !parseProbability(parser, u"garbage"_qs, &o->noise.garbage, error))
        return false;
    // value() is empty for an unset option, so an empty string means the option was not given.
    o->link = parser.value(u"link"_qs);
    o->device = parser.value(u"device"_qs);
    if (!o->link.isEmpty() && !o->device.isEmpty()) {
        *error = u"--link is for the pseudo-terminal; with --device there is none"_qs;
        return false;
    }
    // These two are plain switches: being present is their whole value.
    o->startWithLf = parser.isSet(u"start-with-lf"_qs);
    o->verbose = parser.isSet(u"verbose"_qs);
    return true;
}
