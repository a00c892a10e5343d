/*
 * Turns meterlog's arguments into a LogOptions, or fails with one usage message. parse first
 * rewrites "--hid PATH" into --hid-device, then runs a QCommandLineParser on which every option of
 * every mode is defined. It then dispatches in a fixed order: --help, then --recover, then a
 * leading plot or convert word, and otherwise a recording, which parseSource and then
 * parseRecording fill in. Each branch refuses the options of the other modes and checks its
 * numbers through wholeNumber. The file-taking branches end with distinctFiles, so that no output
 * names an input or the other output. wantsReport decides from the raw words alone, before any
 * parser or application object exists.
 */
#include "LogOptions.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <optional>
#include <sys/stat.h>

namespace {

// Digits only: no sign, no blanks, nothing a typo could slip through.
std::optional<qint64> wholeNumber(const QString &text, qint64 low, qint64 high)
{
    // An empty text is refused. The cap of 12 digits keeps value below 10^12, so value * 10 can
    // never overflow a qint64.
    if (text.isEmpty() || text.size() > 12)
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        // The comparison is on UTF-16 code units, so '+', '-', blanks and digits of other scripts
        // all fail.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Leading zeros are accepted: "042" builds 0, then 4, then 42.
        value = value * 10 + (c.unicode() - u'0');
    }
    // Both bounds are inclusive: with low 1 and high 4, "4" passes and "5" fails.
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

// The message is stored only when error is non-null. The return is always false, so callers can
// write `return fail(...)`.
bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// A path with its links and dots resolved; for a name not taken yet, its folder's.
QString resolvedPath(const QString &path)
{
    const QFileInfo info(path);
    // canonicalFilePath is empty when the path names nothing yet, so a new output falls through to
    // the folder step.
    if (const QString canonical = info.canonicalFilePath(); !canonical.isEmpty())
        return canonical;
    // The folder is resolved instead of the file. If the folder is missing too, the unresolved
    // absolute folder is used.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + u'/' + info.fileName();
}

// Two names of one file: the same path once resolved, or the same file behind them (a hard
// link, a link the resolving could not see through).
bool sameFile(const QString &a, const QString &b)
{
    struct stat sa
    {
    };
    struct stat sb
    {
    };
    // The device and inode are compared only when both stat calls succeed. Any failure, such as a
    // name not created yet, falls back to comparing resolved paths.
    if (::stat(QFile::encodeName(a).constData(), &sa) == 0
        && ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev
        && sa.st_ino == sb.st_ino)
        return true;
    return resolvedPath(a) == resolvedPath(b);
}

// Pairs a path with the label used in clash messages. An empty path means the option was not
// given.
struct NamedFile
{
    QString option;
    QString path;
};

// An output written over a file the run reads, or over the other output, would destroy it.
bool distinctFiles(const QList<NamedFile> &files, QString *error)
{
    // Each unordered pair is checked once, and the first clash found ends the check. The message
    // calls the later entry b the one whose writing destroys the file, so callers list inputs
    // before outputs.
    for (qsizetype i = 0; i < files.size(); ++i) {
        for (qsizetype j = i + 1; j < files.size(); ++j) {
            const NamedFile &a = files[i];
            const NamedFile &b = files[j];
            // Empty paths are skipped, so options that were not given never clash with each other.
            if (a.path.isEmpty() || b.path.isEmpty() || !sameFile(a.path, b.path))
                continue;
            return fail(error,
                        a.option + u" and "_qs + b.option + u" name the same file ("_qs + b.path
                            + u"); writing "_qs + b.option + u" would destroy it"_qs);
        }
    }
    return true;
}

// The options that only a recording takes. convert, plot and --recover refuse them, and --help and
// --recover are not among them.
const QStringList recordOptionNames {
    u"com"_qs,        u"port"_qs,    u"from"_qs,     u"from-hid"_qs,  u"hid"_qs,
    u"hid-device"_qs, u"capture"_qs, u"out"_qs,      u"limit"_qs,     u"no-repeat"_qs,
    u"interval"_qs,   u"json"_qs,    u"duration"_qs, u"reconnect"_qs, u"bridge"_qs};

void defineOptions(QCommandLineParser &parser)
{
    // With this mode "-hid" reaches the parser as "--hid", which is why parse also rewrites the
    // single-dash spelling.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QString n = u"N"_qs;
    const QString path = u"PATH"_qs;
    const QString file = u"FILE"_qs;
    const QString seconds = u"S"_qs;
    // Every description is empty because helpText carries the usage text. An entry with a value
    // name takes a value, and one without is a flag.
    parser.addOptions({
        {{u"h"_qs, u"help"_qs}, QString()},
        {u"com"_qs, QString(), n},
        {u"port"_qs, QString(), path},
        {u"from"_qs, QString(), file},
        {u"from-hid"_qs, QString(), file},
        {u"hid"_qs, QString()},
        {u"bridge"_qs, QString()},
        // "--hid PATH" arrives here: the parser knows no option with an optional value.
        {u"hid-device"_qs, QString(), path},
        {u"capture"_qs, QString(), file},
        {u"out"_qs, QString(), file},
        {u"limit"_qs, QString(), n},
        {u"no-repeat"_qs, QString()},
        {u"interval"_qs, QString(), seconds},
        {u"json"_qs, QString()},
        {u"duration"_qs, QString(), seconds},
        {u"reconnect"_qs, QString(), seconds},
        {u"recover"_qs, QString(), file},
        {u"unit"_qs, QString(), u"UNIT"_qs},
        {u"rows"_qs, QString(), u"A-B"_qs},
        {u"size"_qs, QString(), u"WxH"_qs},
        {u"time"_qs, QString()},
        {u"stats"_qs, QString()},
    });
    // Every word that is not an option lands among the positionals, the command word included.
    // Each mode checks the count it needs.
    parser.addPositionalArgument(u"command"_qs, QString());
}

const QStringList plotOptionNames {u"unit"_qs, u"rows"_qs, u"size"_qs, u"time"_qs, u"stats"_qs};

bool parseConvert(const QCommandLineParser &parser, LogOptions &o, QString *error)
{
    const QStringList positional = parser.positionalArguments();
    // convert takes no options at all, so the record options, the plot options and --recover are
    // all refused here.
    for (const QString &name : recordOptionNames + plotOptionNames + QStringList {u"recover"_qs}) {
        if (parser.isSet(name))
            return fail(error, u"convert takes no options (--"_qs + name + u" given)"_qs);
    }
    // The three words are the "convert" word itself, IN and OUT.
    if (positional.size() != 3)
        return fail(error,
                    u"convert wants an input and an output file: meterlog convert IN OUT"_qs);
    o.command = LogOptions::Command::Convert;
    o.convertIn = positional[1];
    o.convertOut = positional[2];
    // An argument given as "" passes the count check but leaves a name empty.
    if (o.convertIn.isEmpty() || o.convertOut.isEmpty())
        return fail(error, u"convert wants non-empty file names"_qs);
    // IN comes first, so a clash message names OUT as the file being written.
    return distinctFiles({{u"convert's IN"_qs, o.convertIn}, {u"OUT"_qs, o.convertOut}}, error);
}

bool parsePlot(const QCommandLineParser &parser, LogOptions &o, QString *error)
{
    const QStringList positional = parser.positionalArguments();
    // --recover never reaches this function, because parse handles it first, but the check keeps
    // plot's message specific.
    for (const QString &name : recordOptionNames + QStringList {u"recover"_qs}) {
        if (parser.isSet(name))
            return fail(error,
                        u"plot takes no --"_qs + name
                            + u" (its options are --unit, --rows, --size, --time and --stats)"_qs);
    }
    // The parser keeps every occurrence of an option, and value() returns only the last. A
    // repeated option is therefore refused rather than letting the last one win.
    for (const QString &name : {u"unit"_qs, u"rows"_qs, u"size"_qs}) {
        if (parser.values(name).size() > 1)
            return fail(error, u"--"_qs + name + u" given more than once"_qs);
    }
    if (positional.size() != 3)
        return fail(error, u"plot wants a recording and a picture: meterlog plot FILE OUT"_qs);
    o.command = LogOptions::Command::Plot;
    o.convertIn = positional[1];
    o.convertOut = positional[2];
    if (o.convertIn.isEmpty() || o.convertOut.isEmpty())
        return fail(error, u"plot wants non-empty file names"_qs);
    // The extension is checked case-insensitively, so "Chart.PNG" passes.
    const QString out = o.convertOut.toLower();
    if (!out.endsWith(u".png"_qs) && !out.endsWith(u".svg"_qs) && !out.endsWith(u".pdf"_qs))
        return fail(error,
                    u"plot writes a picture: OUT must end in .png, .svg or .pdf ("_qs + o.convertOut
                        + u')');
    o.plotUnit = parser.value(u"unit"_qs);
    // isSet with an empty value means the option was given as --unit "".
    if (parser.isSet(u"unit"_qs) && o.plotUnit.isEmpty())
        return fail(error, u"--unit wants a unit as the recording shows it (V, mV, kΩ, °C)"_qs);
    if (parser.isSet(u"rows"_qs)) {
        // "A-B" or "A-": row numbers from 1, both included; "-" to the last row.
        const QString text = parser.value(u"rows"_qs);
        // Requiring dash > 0 means at least one digit comes before the dash. "3" with no dash and
        // "-5" both leave a as nullopt and fail.
        const qsizetype dash = text.indexOf(u'-');
        const std::optional<qint64> a
            = dash > 0 ? wholeNumber(text.left(dash), 1, 2147483647) : std::nullopt;
        const QString last = dash > 0 ? text.mid(dash + 1) : QString();
        const std::optional<qint64> b
            = last.isEmpty() ? std::optional<qint64>(0) : wholeNumber(last, 1, 2147483647);
        // A B of 0 skips the order test, since it stands for the last row.
        if (!a || !b || (*b != 0 && *b < *a))
            return fail(error,
                        u"--rows wants row numbers A-B from 1 up with A <= B, or A- for A to the "
                        "last row; got \""_qs
                            + text + u'"');
        o.plotFirstRow = *a;
        o.plotLastRow = *b;
    }
    if (parser.isSet(u"size"_qs)) {
        const QString text = parser.value(u"size"_qs);
        // The split is on a lowercase 'x' only. "800x600" gives 800 and 600, while "800X600"
        // yields one part and fails.
        const QStringList parts = text.split(u'x');
        // The lower bounds differ: the width must be at least 200 and the height at least 150.
        const std::optional<qint64> w
            = parts.size() == 2 ? wholeNumber(parts[0], 200, 10000) : std::nullopt;
        const std::optional<qint64> h
            = parts.size() == 2 ? wholeNumber(parts[1], 150, 10000) : std::nullopt;
        if (!w || !h)
            return fail(error,
                        u"--size wants WIDTHxHEIGHT in pixels, 200x150 to 10000x10000; got \""_qs
                            + text + u'"');
        o.plotWidth = int(*w);
        o.plotHeight = int(*h);
    }
    o.plotByTime = parser.isSet(u"time"_qs);
    o.plotStats = parser.isSet(u"stats"_qs);
    // The journal or table read comes first, so a clash names OUT.
    return distinctFiles({{u"plot's FILE"_qs, o.convertIn}, {u"OUT"_qs, o.convertOut}}, error);
}

bool parseRecover(const QCommandLineParser &parser, LogOptions &o, QString *error)
{
    // --recover refuses both the record and the plot options. A command word would also fail the
    // positional count below.
    for (const QString &name : recordOptionNames + plotOptionNames) {
        if (parser.isSet(name))
            return fail(error, u"--recover takes no other options (--"_qs + name + u" given)"_qs);
    }
    const QStringList positional = parser.positionalArguments();
    // Exactly one --recover value and exactly one positional, OUT, are required. A repeated
    // --recover is refused.
    if (parser.values(u"recover"_qs).size() != 1 || positional.size() != 1)
        return fail(error,
                    u"--recover wants a journal and an output file: meterlog --recover JOURNAL "
                    "OUT"_qs);
    o.command = LogOptions::Command::Recover;
    o.convertIn = parser.value(u"recover"_qs);
    o.convertOut = positional.front();
    if (o.convertIn.isEmpty() || o.convertOut.isEmpty())
        return fail(error, u"--recover wants non-empty file names"_qs);
    return distinctFiles({{u"--recover's JOURNAL"_qs, o.convertIn}, {u"OUT"_qs, o.convertOut}},
                         error);
}

bool parseSource(const QCommandLineParser &parser, LogOptions &o, QString *error)
{
    // --hid and --hid-device together count as a single source. parse turns "--hid PATH" into
    // --hid-device, so either spelling selects the HID cable.
    const int sources = int(parser.isSet(u"com"_qs)) + int(parser.isSet(u"port"_qs))
        + int(parser.isSet(u"from"_qs)) + int(parser.isSet(u"from-hid"_qs))
        + int(parser.isSet(u"hid"_qs) || parser.isSet(u"hid-device"_qs))
        + int(parser.isSet(u"bridge"_qs));
    if (sources != 1)
        return fail(error,
                    sources == 0
                        ? u"no source: give one of --com N, --port PATH, --hid [PATH], --bridge, "
                          "--from FILE or --from-hid FILE"_qs
                        : u"give only one of --com, --port, --hid, --bridge, --from and "
                          "--from-hid"_qs);
    // Repeats are refused here because value() would silently keep only the last one.
    for (const QString &name : {u"com"_qs, u"port"_qs, u"from"_qs, u"from-hid"_qs}) {
        if (parser.values(name).size() > 1)
            return fail(error, u"--"_qs + name + u" given more than once"_qs);
    }
    if (parser.isSet(u"com"_qs)) {
        // Only 1 to 4 is accepted. "0", "5" and "+1" all fail.
        const std::optional<qint64> n = wholeNumber(parser.value(u"com"_qs), 1, 4);
        if (!n)
            return fail(error,
                        u"--com wants the window's port number, 1 to 4; got \""_qs
                            + parser.value(u"com"_qs) + u'"');
        o.source = LogOptions::Source::Com;
        o.comNumber = int(*n);
    } else if (parser.isSet(u"bridge"_qs)) {
        o.source = LogOptions::Source::Bridge;
        // The bridge poll hands over completed frames, not the bytes read, and opens the
        // cable once for the run.
        if (parser.isSet(u"capture"_qs))
            return fail(error,
                        u"--capture records the bytes of a port or the HID cable's reports; "
                        "--bridge reads through the bridge library and has none to record"_qs);
        if (parser.isSet(u"reconnect"_qs))
            return fail(error,
                        u"--reconnect is for a port or HID cable that goes away; --bridge "
                        "opens the bridge cable once and keeps reading it"_qs);
    } else if (parser.isSet(u"hid"_qs) || parser.isSet(u"hid-device"_qs)) {
        o.source = LogOptions::Source::Hid;
        // A plain --hid leaves --hid-device unset, so the value is empty, and per the header that
        // means the cable chosen by its name.
        o.hidPath = parser.value(u"hid-device"_qs);
    } else if (parser.isSet(u"port"_qs)) {
        o.source = LogOptions::Source::Port;
        o.portPath = parser.value(u"port"_qs);
        if (o.portPath.isEmpty())
            return fail(error, u"--port wants a device path"_qs);
    } else {
        const bool hid = parser.isSet(u"from-hid"_qs);
        const QString option = hid ? u"--from-hid"_qs : u"--from"_qs;
        o.source = hid ? LogOptions::Source::HidFile : LogOptions::Source::File;
        // mid(2) strips the leading "--" to get the parser's option name, for example "--from-hid"
        // becomes "from-hid".
        o.fromPath = parser.value(option.mid(2));
        if (o.fromPath.isEmpty())
            return fail(error, option + u" wants a capture file"_qs);
        // The file replayed is the capture already.
        if (parser.isSet(u"capture"_qs))
            return fail(error,
                        u"--capture records a live port; with "_qs + option + u" there is none"_qs);
        if (parser.isSet(u"reconnect"_qs))
            return fail(
                error, u"--reconnect is for a live port; with "_qs + option + u" there is none"_qs);
    }
    return true;
}

bool parseRecording(const QCommandLineParser &parser, LogOptions &o, QString *error)
{
    if (parser.isSet(u"limit"_qs)) {
        const QString text = parser.value(u"limit"_qs);
        // The literal "limitless" maps to LogCommandLine::Limitless, which is 10000000. A number
        // is capped at 2147483647 so it fits the qint32 limit.
        const std::optional<qint64> n = text == u"limitless"
            ? std::optional<qint64>(LogCommandLine::Limitless)
            : wholeNumber(text, 1, 2147483647);
        if (!n)
            return fail(error,
                        u"--limit wants a number of rows from 1 up, or \"limitless\"; got \""_qs
                            + text + u'"');
        o.limit = qint32(*n);
    }
    o.repeat = !parser.isSet(u"no-repeat"_qs);
    if (parser.isSet(u"interval"_qs)) {
        const QString text = parser.value(u"interval"_qs);
        // Only the digits are validated. The text itself is stored, so "007" is kept as "007", and
        // "0" is accepted.
        if (!wholeNumber(text, 0, 2147483647))
            return fail(error,
                        u"--interval wants whole seconds (0-9 only); got \""_qs + text + u'"');
        o.samplingInterval = true;
        o.intervalText = text;
    }
    if (parser.isSet(u"duration"_qs)) {
        // A timer counts in milliseconds of an int.
        const std::optional<qint64> s = wholeNumber(parser.value(u"duration"_qs), 1, 2'000'000);
        if (!s)
            return fail(error, u"--duration wants whole seconds from 1 to 2000000"_qs);
        o.durationSeconds = int(*s);
    }
    if (parser.isSet(u"reconnect"_qs)) {
        // 0 is allowed here. The help text says 0 ends the run at once when the device goes away.
        const std::optional<qint64> s = wholeNumber(parser.value(u"reconnect"_qs), 0, 2'000'000);
        if (!s)
            return fail(error, u"--reconnect wants whole seconds from 0 to 2000000"_qs);
        o.reconnectSeconds = int(*s);
    }
    // An option that was not given yields an empty value, so its path stays empty and
    // distinctFiles skips it.
    o.capturePath = parser.value(u"capture"_qs);
    o.outPath = parser.value(u"out"_qs);
    o.json = parser.isSet(u"json"_qs);
    if (parser.isSet(u"out"_qs) && o.outPath.isEmpty())
        return fail(error, u"--out wants a file name"_qs);
    if (parser.isSet(u"capture"_qs) && o.capturePath.isEmpty())
        return fail(error, u"--capture wants a file name"_qs);
    // Inputs first: the message names the output that would destroy the other file.
    const bool hidFile = o.source == LogOptions::Source::HidFile;
    // The device paths of --port and --hid count as inputs too. For example, --capture naming the
    // same file as --port is refused, and the message names --capture.
    return distinctFiles({{hidFile ? u"--from-hid"_qs : u"--from"_qs, o.fromPath},
                          {u"--port"_qs, o.portPath},
                          {u"--hid"_qs, o.hidPath},
                          {u"--capture"_qs, o.capturePath},
                          {u"--out"_qs, o.outPath}},
                         error);
}

} // namespace

namespace LogCommandLine {

bool parse(const QStringList &arguments, LogOptions &options, QString *error)
{
    // A new parser is built on each call, so no option state carries over between calls.
    QCommandLineParser parser;
    defineOptions(parser);
    // "--hid" takes a device path when one follows it.
    QStringList words = arguments;
    // The bound i + 1 < size means a trailing --hid has no follower and stays a plain flag.
    for (qsizetype i = 0; i + 1 < words.size(); ++i) {
        // The next word becomes the device path unless it looks like an option or is "convert".
        // For example, ["--hid", "/dev/hidraw0", "--json"] becomes ["--hid-device",
        // "/dev/hidraw0", "--json"].
        if ((words[i] == u"--hid" || words[i] == u"-hid") && !words[i + 1].startsWith(u'-')
            && words[i + 1] != u"convert") {
            words[i] = u"--hid-device"_qs;
            // Skipping the path keeps a following "--hid"-like word from being read as the path's
            // own option.
            ++i;
        }
    }
    // QCommandLineParser::parse treats the first entry as the program name, so one is put in front
    // of the words.
    if (!parser.parse(QStringList {u"meterlog"_qs} + words))
        return fail(error, parser.errorText());
    // Once parsing succeeds, --help wins over every other option or command given with it.
    if (parser.isSet(u"help"_qs)) {
        options.command = LogOptions::Command::Help;
        return true;
    }
    // --recover is checked before the command word because its OUT is itself a positional.
    if (parser.isSet(u"recover"_qs))
        return parseRecover(parser, options, error);
    const QStringList positional = parser.positionalArguments();
    if (!positional.isEmpty()) {
        if (positional.front() == u"plot")
            return parsePlot(parser, options, error);
        // Any first positional other than plot or convert is refused. This also catches stray
        // words in a recording command line.
        if (positional.front() != u"convert")
            return fail(error,
                        u"unknown command \""_qs + positional.front()
                            + u"\" (the commands are convert and plot)"_qs);
        return parseConvert(parser, options, error);
    }
    // With no command given, the plot options belong to nothing, so the message shows where they
    // go.
    for (const QString &name : plotOptionNames) {
        if (parser.isSet(name))
            return fail(error,
                        u"--"_qs + name + u" is an option of plot: meterlog plot FILE OUT --"_qs
                            + name);
    }
    // The && stops after a source error. parseRecording reads o.source, so it must run only after
    // parseSource has set it.
    return parseSource(parser, options, error) && parseRecording(parser, options, error);
}

bool wantsReport(const QStringList &arguments)
{
    // Every word without a leading '-' is collected, including option values. "--out a.csv"
    // therefore adds "a.csv", and "-" alone is not counted.
    QStringList positional;
    for (const QString &a : arguments) {
        if (!a.startsWith(u'-'))
            positional.append(a);
    }
    // A plot paints whatever its options are; an option's value may come first among the words.
    if (arguments.contains(u"plot"_qs))
        return true;
    // Only the exact shape "convert IN OUT.pdf" counts, in any case. For example, "convert t.csv
    // R.PDF" returns true, while any extra word fails the count of three.
    return positional.size() == 3 && positional[0] == u"convert"
        && positional[2].endsWith(u".pdf"_qs, Qt::CaseInsensitive);
}

// Returns the whole usage text as one raw string literal.
QString helpText()
{
    return uR"(Usage: meterlog (--com N | --port PATH | --hid [PATH] | --bridge | --from FILE |
                 --from-hid FILE) [options]
       meterlog convert IN OUT
       meterlog plot FILE OUT [--unit UNIT] [--rows A-B] [--size WxH] [--time] [--stats]
       meterlog --recover JOURNAL OUT

Records the multimeter's readings without a window. Frames are assembled, decoded and
recorded exactly as MeterLink's window does it, and the rows are written in its file formats.

Sources (exactly one):
  --com N          The window's COM N (1 to 4): the N-th serial port present, USB adapters
                   first; METERLINK_COMn=PATH in the environment names the device instead.
  --port PATH      A serial device or pseudo-terminal, read at 9600 bit/s, 7 data bits, no
                   parity, 1 stop bit, DTR on.
  --hid [PATH]     The HID cable "USB to Serial" as the window selects it, or the hidraw
                   device at PATH; its speed is set to 9600 bit/s and its reports are read.
  --bridge         The USB bridge cable, through its maker's library SiUSBXp (libSiUSBXp.so
                   from the system's library path; METERLINK_SIUSBXP=PATH in the environment
                   names the library file instead). The one bridge plugged in is opened at
                   9600 bit/s and read a byte at a time.
  --from FILE      A raw capture of what a meter sent, replayed as fast as it can be read.
  --from-hid FILE  The HID cable's input reports as text, one a line: the report identifier
                   and the data bytes as two hexadecimal digits each, separated by blanks
                   ("00 F3 41 42 43"); blank lines and lines starting with "#" are skipped.
                   Replayed as --from is.

Recording (as the window's Record menu and boxes):
  --out FILE       Write every recorded row to FILE when the run ends: a name ending in
                   ".xml" gets the XML data packet, ".csv" CSV for spreadsheets and other
                   programs (UTF-8, "." as the decimal point, units as people write them,
                   and the value in its base unit), any other name the tab-separated text.
  --limit N        Record at most N rows (default 10000; "limitless" is 10000000).
  --no-repeat      Skip a reading equal to the last recorded one (Repeat unchecked).
  --interval S     Sampling Interval: after a row, take none until S one-second ticks of
                   the wall clock have passed (also while replaying --from).
  --json           Print one JSON object per frame on standard output, as it happens;
                   "time" is the time of day (hh:mm:ss), "timestamp" the local date and
                   time with milliseconds and the offset from UTC, taken when the frame
                   was complete ("2026-12-10T09:05:04.123+01:00"; "+00:00" for UTC);
                   "unit" the unit as people write it ("kΩ", "°C"), "unit_raw" as the text
                   and XML files record it ("K *", "#"), "value_si" the value in its base
                   unit (null for an overload or an open input). See meterlog(1).
  --capture FILE   Also write every byte received from the port to FILE (for bug reports;
                   not with --bridge).
  --duration S     End the run after S seconds.
  --reconnect S    When the device goes away, wait up to S seconds for it to come back
                   (default 30; 0 ends the run at once; not with --bridge).
  -h, --help       Show this text.

Conversion:
  meterlog convert IN OUT
                   Load IN as the window's Open does (".xml": XML packet, ".csv": CSV,
                   otherwise text) and write OUT: ".pdf" (any case) the printed report,
                   ".xml" the XML packet, ".csv" CSV, anything else the text form. An
                   empty table has no report: nothing is written and the exit code is 4.

Plot:
  meterlog plot FILE OUT
                   Draw the recording FILE (a table file loaded as convert's IN is, or a
                   journal ending in ".journal") into the picture OUT: ".png", ".svg" or
                   ".pdf" (any case). One unit is drawn, its values in that unit; rows of
                   other units, overloads and open inputs leave gaps.
  --unit UNIT      The unit to draw as the recording shows it ("V", "mV", "kΩ", "°C"; the
                   file's own "K *" and "#" too); default: the unit of the newest row.
  --rows A-B       Draw rows A to B (numbers from 1, both included; "A-" to the last row).
  --size WxH       The picture's size in pixels (points for a PDF); default 1000x500.
  --time           Rows along their times rather than their numbers (a recording that
                   passes midnight goes on to the right).
  --stats          Also print the rows' count, minimum, maximum, mean, standard deviation
                   (n - 1) and duration in the unit on standard output, one "name: value"
                   a line.

Recovery:
  meterlog --recover JOURNAL OUT
                   While rows are recorded and not yet written, meterlog and the window keep
                   them in a journal in $XDG_STATE_HOME/meterlink (~/.local/state/meterlink),
                   so a crash, kill or power cut loses at most the last few seconds. This
                   writes a journal's rows to OUT (".xml" the XML packet, ".csv" CSV,
                   anything else the text form). A run that ends as it should removes its
                   journal; when --out cannot be written at the end, the rows go to a file
                   beside the journal. A journal a running program still writes is refused
                   (exit 4), and so is an OUT that is the journal itself (exit 2).

The run ends at the end of a --from capture, after --duration, when the device goes away
and does not come back, or on SIGINT (Ctrl-C), SIGTERM or SIGHUP; the rows are written
then. A second signal ends the run at once without writing them.

Exit codes:
  0    done: the rows are written
  2    usage error; also an output naming the file of an input or of the other output
  3    the port, cable or bridge could not be opened
  4    the input could not be read (--from or --from-hid capture, convert's IN, the
       journal of --recover, plot's FILE), convert's IN holds no rows for a report, or
       plot's FILE no rows to draw (or none in --unit, or none in --rows)
  5    the output could not be written (--out, --capture, convert's or plot's OUT,
       --recover's OUT, or standard output with --json, other than a closed pipe)
  128+signal (130, 143, 129)   ended at once by a second signal
)"_qs;
}

} // namespace LogCommandLine
