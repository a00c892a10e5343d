/*
 * Turns the program's arguments into a CommandLine. Qt's QCommandLineParser does the parsing;
 * --help and --version are answered by setting exitNow and a message, and otherwise the file, the
 * plot switch, the port overrides and the model switches are filled in. Every rejected argument
 * goes through one helper that sets exit code 2 and appends the full help text, while --help and
 * --version leave the code at 0. Port overrides are checked against a local PortNames but stored
 * as the raw N=PATH strings.
 */
#include "app/CommandLine.h"

#include "support/PortNames.h"

#include <QCommandLineParser>

CommandLine CommandLine::parse(const QStringList &arguments)
{
    CommandLine result;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"MeterLink shows and records the readings of a handheld automotive multimeter."_qs);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption com(
        u"com"_qs,
        u"Use PATH as serial port N (1 to 4), for example --com 1=/dev/ttyUSB0. "
        "May be given once per port; overrides METERLINK_COMn."_qs,
        u"N=PATH"_qs);
    const QCommandLineOption model(
        u"model"_qs,
        u"Model switches to turn on, in a comma-separated list: IFFerrant, Gostel, Brimlow, "
        "IFSennick, or none. Default: Brimlow."_qs,
        u"switches"_qs);
    const QCommandLineOption plot(u"plot"_qs,
                                  u"Open the recording plot (Tools > Recording plot) as well."_qs);
    parser.addOption(com);
    parser.addOption(model);
    parser.addOption(plot);
    parser.addPositionalArgument(
        u"FILE"_qs,
        u"A recording to open, as the open command opens one (.xls, .txt, .xml or .csv)."_qs,
        u"[FILE]"_qs);

    // Returns a copy of result as it stands at the failure, so fields already set (file, plot) go
    // with it.
    const auto fail = [&](const QString &text) {
        result.exitNow = true;
        result.exitCode = 2;
        result.message = text + u"\n\n"_qs + parser.helpText();
        return result;
    };

    // An unknown option, or --com or --model without its value, makes parse() fail here.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (parser.isSet(help)) {
        result.exitNow = true;
        result.message = parser.helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.exitNow = true;
        result.message = u"MeterLink 2.0\n"_qs;
        return result;
    }
    const QStringList files = parser.positionalArguments();
    // Only one recording can be opened: "a.csv b.csv" fails with "Unexpected argument: b.csv".
    if (files.size() > 1)
        return fail(u"Unexpected argument: "_qs + files.at(1));
    if (!files.isEmpty())
        result.file = files.first();
    result.plot = parser.isSet(plot);

    QString error;
    PortNames check;
    // check keeps every value it has accepted, so each --com is checked with the earlier ones
    // already added; the first bad one ends parsing.
    for (const QString &value : parser.values(com)) {
        if (!check.addOverrideOption(value, &error))
            return fail(error);
        result.comOverrides << value;
    }
    // Without --model the switches keep ModelSwitches' default.
    if (parser.isSet(model)) {
        const std::optional<ModelSwitches> chosen
            = ModelSwitches::parse(parser.value(model), &error);
        if (!chosen)
            return fail(error);
        result.switches = *chosen;
    }
    return result;
}
