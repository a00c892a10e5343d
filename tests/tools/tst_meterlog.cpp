// meterlog, the headless recorder, where users meet it: the real executable on real files,
// and the real window fed the same bytes. The live line is tst_meterlog_live's.

#include "MeterScript.h"
#include "MeterlogProcess.h"
#include "app/MeterDisplay.h"
#include "chart/ChartControl.h"
#include "links/SerialLink.h"
#include "links/hid/HidReportFile.h"
#include "recording/ReadingRecorder.h"
#include "support/FileTargets.h"
#include "support/TestWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <sys/stat.h>
#include <unistd.h>

// Each _data slot fills the table of rows that QTest runs its same-named slot with, once per row.
class TestMeterlog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sameFramesAndRowsAsTheWindow_data();
    void sameFramesAndRowsAsTheWindow();
    void jsonOfKnownFrames_data();
    void jsonOfKnownFrames();
    void jsonTimestamps_data();
    void jsonTimestamps();
    void samplingInterval_data();
    void samplingInterval();
    void reportPages_data();
    void reportPages();
    void emptyTableHasNoReport_data();
    void emptyTableHasNoReport();
    void textAndXmlRoundTrip();
    void csvOut_data();
    void csvOut();
    void convertToCsv();
    void convertIntoAFifo_data();
    void convertIntoAFifo();
    void failures_data();
    void failures();
    void helpNamesTheExitCodes();
    void outThatCannotBeReplacedFailsAtStart_data();
    void outThatCannotBeReplacedFailsAtStart();
    void recoverWritesAJournal_data();
    void recoverWritesAJournal();
    void replayThatEndsRemovesItsJournal();
    void journalThatCannotBeWrittenSaysSoOnce();
    void hidReportsReplayAsTheSerialBytesDo();
    void hidReplayNamesABadLine();
};

namespace {

// The simulator's readings as the meter sends them, a line feed first so the first reading is
// a whole frame; with noise, some frames fail to decode or are not frames at all.
QByteArray streamOf(const QString &script, int readings, double noise, quint32 seed)
{
    // The optional is dereferenced unchecked, so the script name must be one MeterScript knows.
    // The same seed drives both the script and the noise, so a given set of arguments always
    // yields the same bytes.
    MeterScript source = *MeterScript::fromName(script, seed);
    NoiseInjector injector({noise, noise / 2, noise}, seed);
    QByteArray bytes("\n");
    for (int i = 0; i < readings; ++i)
        bytes += injector.wireBytes(source.next());
    return bytes;
}

// A frame as a line of text: what happened to it and what it showed.
QString frameView(const QString &frame, const QString &error, bool dropped, bool recorded,
                  const QStringList &texts, const QList<qint64> &numbers, const QString &chart)
{
    // A dropped or failed frame stops after three parts. For example, a dropped "0123D" becomes
    // "0123D | dropped | -", so no display values are compared for it.
    QStringList parts {frame, dropped ? u"dropped"_qs : error, recorded ? u"row"_qs : u"-"_qs};
    if (!dropped && error.isEmpty()) {
        parts += texts;
        for (qint64 n : numbers)
            parts.append(QString::number(n));
        parts.append(chart);
    }
    return parts.join(u" | "_qs);
}

// Puts a meterlog JSON line into the same form that frameView gives the window. numeric is read as
// a double and truncated to qint64, and a null chart prints "-", as when the window added no chart
// point.
QString meterlogView(const QJsonObject &o)
{
    const bool dropped = o.contains(u"dropped"_qs);
    const auto text = [&](const char16_t *key) {
        return o.value(QStringView(key)).toString();
    };
    const QJsonValue chart = o.value(u"chart"_qs);
    return frameView(
        dropped ? text(u"dropped") : text(u"frame"), text(u"error"), dropped,
        o.value(u"recorded"_qs).toBool(),
        {text(u"function"), text(u"value"), text(u"unit_raw"), text(u"range"), text(u"auto")},
        {qint64(o.value(u"numeric"_qs).toDouble()), o.value(u"needle"_qs).toInteger(),
         o.value(u"bar"_qs).toInteger()},
        chart.isNull() ? u"-"_qs : QString::number(chart.toInteger()));
}

// Pages of a PDF as Qt's writer leaves them: one uncompressed "/Type /Page" object each.
int pdfPages(const QByteArray &pdf)
{
    // The lookahead leaves out "/Type /Pages", the page-tree node, so only leaf pages count. The
    // bytes are widened with fromLatin1, one character per byte, so binary streams cannot break
    // the match.
    static const QRegularExpression page(u"/Type\\s*/Page(?!s)"_qs);
    int pages = 0;
    for (QRegularExpressionMatchIterator it = page.globalMatch(QString::fromLatin1(pdf));
         it.hasNext(); it.next())
        ++pages;
    return pages;
}

// Rows are numbered from 1. Every third row, starting with the first, is OHM with unit "K *"; the
// rest are DCV in V. Auto alternates, starting with Manu. Seconds wrap at 60. For example, i = 3
// gives 4, "09:05:03", OHM, "1003", "K *", "Auto", Nval 1003.
ReadingTable numberedTable(int rows)
{
    ReadingTable table;
    for (int i = 0; i < rows; ++i) {
        ReadingTable::Row r;
        r.no = i + 1;
        r.time = u"09:05:%1"_qs.arg(i % 60, 2, 10, QChar(u'0'));
        r.dcAc = i % 3 ? u"DCV"_qs : u"OHM"_qs;
        r.value = QString::number(1000 + i);
        r.unit = i % 3 ? u"V"_qs : u"K *"_qs;
        r.range = u"4 V"_qs;
        r.autoText = i % 2 ? u"Auto"_qs : u"Manu"_qs;
        r.nval = 1000 + i;
        table.append(r);
    }
    return table;
}

} // namespace

void TestMeterlog::sameFramesAndRowsAsTheWindow_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<double>("noise");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<bool>("limit1000");

    // "walk" is used as the script for the rows that should cover every function. The limit row
    // uses "dcv" with 1500 readings, so the limit of 1000 is actually reached.
    QTest::newRow("every function") << u"walk"_qs << 0.0 << true << false;
    QTest::newRow("damaged frames") << u"walk"_qs << 0.04 << true << false;
    QTest::newRow("damaged, Repeat off") << u"walk"_qs << 0.04 << false << false;
    QTest::newRow("damaged, limit 1000 reached") << u"dcv"_qs << 0.02 << true << true;
}

void TestMeterlog::sameFramesAndRowsAsTheWindow()
{
    QFETCH(QString, script);
    QFETCH(double, noise);
    QFETCH(bool, repeat);
    QFETCH(bool, limit1000);

    QTemporaryDir dir;
    // 1500 readings with seed 7, so every run of this test replays the same bytes.
    const QByteArray bytes = streamOf(script, 1500, noise, 7);
    const QString capture = dir.filePath(u"capture.bin"_qs);
    QVERIFY(writeFile(capture, bytes));
    const QString out = dir.filePath(u"rows.xml"_qs);
    QStringList options {u"--from"_qs, capture, u"--json"_qs, u"--out"_qs, out};
    if (!repeat)
        options << u"--no-repeat"_qs;
    if (limit1000)
        options << u"--limit"_qs << u"1000"_qs;
    const MeterlogResult run = runMeterlog(options);
    QVERIFY2(run.finished && run.exitCode == 0, run.err.constData());
    const QList<QJsonObject> lines = jsonLines(run.out);

    TestWindow t;
    t.find<QCheckBox>(u"RepeatSet"_qs)->setChecked(repeat);
    // --limit 1000 is paired with N10001Click on the window. The row comparisons at the end
    // require both sides to stop at the same row.
    if (limit1000)
        t.window->recorder().N10001Click();
    SerialLink &link = t.window->serialLink();
    MeterDisplay &display = t.window->display();
    const ReadingTable &table = t.window->recorder().table();

    // One frame at a time through the window's serial receive handler, each compared with
    // meterlog's line for it.
    qsizetype from = 0;
    int index = 0;
    int failures = 0;
    // Each chunk runs from just after the previous carriage return up to and including the next
    // one. The leading line feed therefore goes with the first chunk, and index counts chunks in
    // step with meterlog's JSON lines.
    for (qsizetype cr; (cr = bytes.indexOf('\r', from)) >= 0; from = cr + 1, ++index) {
        // Counts taken before the call. Afterwards, an unchanged framesShown means the frame was
        // dropped, a larger rowCount means a row was recorded, and a larger PointCount means a
        // chart value was plotted.
        const int shown = display.framesShown();
        const qsizetype rows = table.rowCount();
        const qint32 points = t.window->chartControl().PointCount();
        const qsizetype errors = t.prompts.texts(u"applicationError"_qs).size();
        link.GostelData(&link.COMM2(), bytes.constData() + from, int(cr + 1 - from));
        QCoreApplication::processEvents(); // the error report shows after the handler

        const QStringList reported = t.prompts.texts(u"applicationError"_qs);
        // Only an error reported by this chunk counts, because the prompt list keeps every earlier
        // report too.
        const QString error = reported.size() > errors ? reported.last() : QString();
        failures += error.isEmpty() ? 0 : 1;
        const Reading &r = t.window->state().reading;
        const QString window = frameView(
            t.window->state().ReadingFrame, error, display.framesShown() == shown,
            table.rowCount() > rows,
            {r.functionText, r.valueText, r.unitText, r.recordedRange(), r.autoText},
            {qint64(r.numericValue), display.needlePosition(), display.barPosition()},
            t.window->chartControl().PointCount() > points ? QString::number(display.chartValue())
                                                           : u"-"_qs);
        QVERIFY2(index < lines.size(), "meterlog printed fewer frames than the window saw");
        QCOMPARE(meterlogView(lines[index]), window);
    }
    // meterlog printed exactly one line per chunk: no more than the window saw, and no fewer,
    // because of the check inside the loop.
    QCOMPARE(lines.size(), index);
    // With noise, at least one frame must have failed; otherwise the error paths would have gone
    // unchecked.
    if (noise > 0)
        QVERIFY2(failures > 0, "the damaged stream never reached a failing step");

    const std::optional<ReadingTable> written = loadTable(out);
    QVERIFY(written);
    // The file meterlog wrote holds the window's rows, field for field apart from time.
    QCOMPARE(rowTexts(*written), rowTexts(table));
    QCOMPARE(written->rowCount(), limit1000 ? 1000 : table.rowCount());
}

void TestMeterlog::jsonOfKnownFrames_data()
{
    QTest::addColumn<QByteArray>("nibbles");
    QTest::addColumn<QJsonObject>("expected");

    // Sets all ten flags to false, then turns on the named ones, so the expected object is
    // complete and any extra or missing flag makes the comparison fail.
    const auto flags = [](std::initializer_list<const char16_t *> on) {
        QJsonObject o;
        for (const char16_t *name : {u"hv", u"negative", u"lowBattery", u"overload", u"hold",
                                     u"max", u"min", u"auto", u"manual", u"open"})
            o.insert(QString::fromUtf16(name), false);
        for (const char16_t *name : on)
            o.insert(QString::fromUtf16(name), true);
        return o;
    };
    // The first row lists every field. Later rows list only the fields that differ or matter,
    // because the test compares just the keys that appear in expected.
    QTest::newRow("1.234 V DC auto") << QByteArray("00012340010")
                                     << QJsonObject {{u"frame"_qs, u"A00012340010D"_qs},
                                                     {u"function"_qs, u"DCV"_qs},
                                                     {u"value"_qs, u"1.234"_qs},
                                                     {u"unit"_qs, u"V"_qs},
                                                     {u"unit_raw"_qs, u"V"_qs},
                                                     {u"range"_qs, u"4 V"_qs},
                                                     {u"value_si"_qs, 1.234},
                                                     {u"auto"_qs, u"Auto"_qs},
                                                     {u"numeric"_qs, 1234},
                                                     {u"flags"_qs, flags({u"auto"})},
                                                     {u"scaleCode"_qs, u"4"_qs},
                                                     {u"needle"_qs, 523},
                                                     {u"bar"_qs, 12},
                                                     {u"chart"_qs, 1234},
                                                     {u"recorded"_qs, true},
                                                     {u"row"_qs, 1}};
    QTest::newRow("-39.9 V AC")
        << QByteArray("01203990410")
        << QJsonObject {{u"function"_qs, u"ACV"_qs}, {u"value"_qs, u"-039.9"_qs},
                        {u"range"_qs, u"400 V"_qs},  {u"value_si"_qs, -39.9},
                        {u"numeric"_qs, -399},       {u"flags"_qs, flags({u"negative", u"auto"})},
                        {u"needle"_qs, 361},         {u"bar"_qs, 3},
                        {u"chart"_qs, -399},         {u"row"_qs, 1}};
    QTest::newRow("overload") << QByteArray("00100000110")
                              << QJsonObject {{u"value"_qs, u"0@"_qs},
                                              {u"value_si"_qs, QJsonValue::Null},
                                              {u"numeric"_qs, 4001},
                                              {u"flags"_qs, flags({u"overload", u"auto"})},
                                              {u"needle"_qs, 800},
                                              {u"bar"_qs, 40},
                                              {u"chart"_qs, 4000}};
    QTest::newRow("temperature, open input") << QByteArray("11000000001")
                                             << QJsonObject {{u"function"_qs, u"TMP"_qs},
                                                             {u"unit"_qs, u"°C"_qs},
                                                             {u"unit_raw"_qs, u"#"_qs},
                                                             {u"range"_qs, QString()},
                                                             {u"value"_qs, u"open"_qs},
                                                             {u"value_si"_qs, QJsonValue::Null},
                                                             {u"numeric"_qs, 0},
                                                             {u"scaleCode"_qs, u"13"_qs},
                                                             {u"flags"_qs, flags({u"open"})},
                                                             {u"needle"_qs, 0},
                                                             {u"bar"_qs, 0},
                                                             {u"chart"_qs, 0}};
    QTest::newRow("kilohms") << QByteArray(
        "20212340010") << QJsonObject {{u"function"_qs, u"OHM"_qs}, {u"value"_qs, u"12.34"_qs},
                                       {u"unit"_qs, u"kΩ"_qs},      {u"unit_raw"_qs, u"K *"_qs},
                                       {u"range"_qs, u"40 k *"_qs}, {u"value_si"_qs, 12340}};
    // An error line carries only frame, error and recorded, so the test skips its full key-set
    // check.
    QTest::newRow("bad digit") << QByteArray("0001B340010")
                               << QJsonObject {
                                      {u"error"_qs, u"'1B34' is not a valid integer value"_qs},
                                      {u"frame"_qs, u"A0001B340010D"_qs},
                                      {u"recorded"_qs, false}};
    QTest::newRow("bad function") << QByteArray("B0012340010")
                                  << QJsonObject {
                                         {u"error"_qs, u"'B' is not a valid integer value"_qs},
                                         {u"frame"_qs, u"AB0012340010D"_qs}};
}

void TestMeterlog::jsonOfKnownFrames()
{
    QFETCH(QByteArray, nibbles);
    QFETCH(QJsonObject, expected);

    QTemporaryDir dir;
    const QString capture = dir.filePath(u"frames.bin"_qs);
    // A partial reading before the first line feed, as when plugging into a running meter.
    QVERIFY(writeFile(capture, "0123\r" + meterReadings({nibbles.constData()})));
    const MeterlogResult run = runMeterlog({u"--from"_qs, capture, u"--json"_qs});
    QVERIFY2(run.finished && run.exitCode == 0, run.err.constData());
    const QList<QJsonObject> lines = jsonLines(run.out);
    // One line for the partial reading that meterlog drops, and one for the frame under test.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0].value(u"dropped"_qs).toString(), u"0123D"_qs);

    const QJsonObject &line = lines[1];
    QVERIFY(QRegularExpression(u"^\\d\\d:\\d\\d:\\d\\d$"_qs)
                .match(line.value(u"time"_qs).toString())
                .hasMatch());
    const QStringList readingKeys {
        u"time"_qs,      u"timestamp"_qs, u"frame"_qs, u"function"_qs, u"value"_qs,    u"unit"_qs,
        u"unit_raw"_qs,  u"range"_qs,     u"auto"_qs,  u"numeric"_qs,  u"value_si"_qs, u"flags"_qs,
        u"scaleCode"_qs, u"needle"_qs,    u"bar"_qs,   u"chart"_qs,    u"recorded"_qs, u"row"_qs};
    // A decoded reading must carry exactly these keys. Both lists are sorted so that key order
    // plays no part.
    if (!expected.contains(u"error"_qs)) {
        QStringList keys = line.keys();
        QStringList wanted = readingKeys;
        keys.sort();
        wanted.sort();
        QCOMPARE(keys, wanted);
    }
    // A key missing from the line gives an undefined value, which differs from the expected one
    // and fails the comparison.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(line.value(it.key()), it.value());
    // Compact, one object a line.
    QVERIFY(!run.out.contains(": ") && !run.out.contains(", "));
}

void TestMeterlog::jsonTimestamps_data()
{
    QTest::addColumn<QString>("zone"); // TZ of the run

    QTest::newRow("UTC") << u"UTC"_qs;
    QTest::newRow("Berlin") << u"Europe/Berlin"_qs;
    QTest::newRow("Kolkata, half an hour") << u"Asia/Kolkata"_qs;
    QTest::newRow("St. John's, west of UTC") << u"America/St_Johns"_qs;
}

// Every line's "timestamp" is the local date and time in the run's zone, to the millisecond,
// with the numeric offset ("+00:00" for UTC): it names an instant of the run and agrees with
// "time", which keeps its form.
void TestMeterlog::jsonTimestamps()
{
    QFETCH(QString, zone);
    const QTimeZone timeZone(zone.toLatin1());
    if (!timeZone.isValid())
        QSKIP("the time zone database does not know the zone");

    QTemporaryDir dir;
    const QString capture = dir.filePath(u"frames.bin"_qs);
    // A dropped frame, decoded ones and one that fails.
    QVERIFY(writeFile(capture,
                      "0123\r" + meterReadings({"00012340010", "0001B340010", "01203990410"})
                          + streamOf(u"walk"_qs, 300, 0, 3)));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TZ"_qs, zone);
    // Taken before the process starts and after it ends, so every timestamp must fall inside the
    // run.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const MeterlogResult run = runMeterlog({u"--from"_qs, capture, u"--json"_qs}, environment);
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    QVERIFY2(run.finished && run.exitCode == 0, run.err.constData());
    const QList<QJsonObject> lines = jsonLines(run.out);
    QCOMPARE(lines.size(), 304);
    QVERIFY(lines[0].contains(u"dropped"_qs));
    QVERIFY(lines[2].contains(u"error"_qs));

    static const QRegularExpression form(
        u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$"_qs);
    // Starting from before means timestamps must never go backwards and never precede the run.
    qint64 previous = before;
    for (const QJsonObject &line : lines) {
        const QString stamp = line.value(u"timestamp"_qs).toString();
        QVERIFY2(form.match(stamp).hasMatch(), qPrintable(stamp));
        const QDateTime when = QDateTime::fromString(stamp, Qt::ISODateWithMs);
        QVERIFY2(when.isValid(), qPrintable(stamp));
        const qint64 ms = when.toMSecsSinceEpoch();
        QVERIFY2(ms >= previous && ms <= after, qPrintable(stamp));
        previous = ms;
        // The offset is the zone's at that instant; the wall clock is the zone's there.
        const int offset = timeZone.offsetFromUtc(when);
        QCOMPARE(when.offsetFromUtc(), offset);
        const QDateTime local = when.toTimeZone(timeZone);
        // The first 23 characters are date, "T", time and milliseconds (10 + 1 + 8 + 1 + 3). They
        // must equal the wall clock in the zone.
        QCOMPARE(stamp.left(23), local.toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz"_qs));
        QCOMPARE(line.value(u"time"_qs).toString(), local.toString(u"hh:mm:ss"_qs));
    }
    // Given the pattern above, UTC's zero offset must be written as "+00:00".
    if (zone == u"UTC")
        QVERIFY(lines[0].value(u"timestamp"_qs).toString().endsWith(u"+00:00"_qs));
}

void TestMeterlog::samplingInterval_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("rows");

    // A replay takes far less than an hour of the wall clock: with --interval 3600 the first
    // reading is taken and every later one finds the countdown above 0.
    QTest::newRow("no interval") << QStringList {} << 200;
    QTest::newRow("interval 0") << QStringList {u"--interval"_qs, u"0"_qs} << 200;
    QTest::newRow("interval 3600") << QStringList {u"--interval"_qs, u"3600"_qs} << 1;
    QTest::newRow("interval 0, limit 1")
        << QStringList {u"--interval"_qs, u"0"_qs, u"--limit"_qs, u"1"_qs} << 1;
}

void TestMeterlog::samplingInterval()
{
    QFETCH(QStringList, options);
    QFETCH(int, rows);

    QTemporaryDir dir;
    const QString capture = dir.filePath(u"dcv.bin"_qs);
    // 200 noise-free "dcv" readings with seed 1, so every reading is a whole frame that can become
    // a row.
    QVERIFY(writeFile(capture, streamOf(u"dcv"_qs, 200, 0, 1)));
    const QString out = dir.filePath(u"rows.txt"_qs);
    const MeterlogResult run
        = runMeterlog(QStringList {u"--from"_qs, capture, u"--out"_qs, out} + options);
    QVERIFY2(run.finished && run.exitCode == 0, run.err.constData());
    const std::optional<ReadingTable> written = loadTable(out);
    QVERIFY(written);
    QCOMPARE(written->rowCount(), rows);
    // In every case the first row is numbered 1.
    QCOMPARE(written->row(0).no, std::optional<qint32>(1));
}

void TestMeterlog::reportPages_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("outName");
    QTest::addColumn<int>("pages");

    // The rows show that a page holds 37 rows: 38 is one over and needs two pages, and 75 is 37 ×
    // 2 + 1 and needs three. The names in mixed case check that the .pdf extension is matched
    // whatever its case.
    QTest::newRow("37 rows fill one page") << 37 << u"report.pdf"_qs << 1;
    QTest::newRow("38 rows need two") << 38 << u"REPORT.PDF"_qs << 2;
    QTest::newRow("75 rows need three") << 75 << u"report.Pdf"_qs << 3;
}

void TestMeterlog::reportPages()
{
    QFETCH(int, rows);
    QFETCH(QString, outName);
    QFETCH(int, pages);

    QTemporaryDir dir;
    const QString in = dir.filePath(u"rows.xml"_qs);
    QVERIFY(TableFiles::save(numberedTable(rows), in));
    const QString out = dir.filePath(outName);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"QT_QPA_PLATFORM"_qs); // meterlog needs no display of its own
    const MeterlogResult run = runMeterlog({u"convert"_qs, in, out}, environment);
    QVERIFY2(run.finished && run.exitCode == 0, run.err.constData());
    const QByteArray pdf = readFile(out);
    // The file is a PDF by its header, not just by its name.
    QVERIFY(pdf.startsWith("%PDF-"));
    QCOMPARE(pdfPages(pdf), pages);
}

void TestMeterlog::emptyTableHasNoReport_data()
{
    QTest::addColumn<QString>("inName");
    QTest::addColumn<bool>("outExists"); // an earlier report of that name
    QTest::newRow("XML packet, no earlier report") << u"empty.xml"_qs << false;
    QTest::newRow("text file, earlier report") << u"empty.txt"_qs << true;
}

// As the window's Print does nothing for an empty table, convert writes no report of one.
void TestMeterlog::emptyTableHasNoReport()
{
    QFETCH(QString, inName);
    QFETCH(bool, outExists);
    QTemporaryDir dir;
    const QString in = dir.filePath(inName);
    QVERIFY(TableFiles::save(ReadingTable(), in));
    const QString out = dir.filePath(u"report.pdf"_qs);
    const QByteArray earlier = "an earlier report";
    if (outExists)
        QVERIFY(writeFile(out, earlier));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"QT_QPA_PLATFORM"_qs);
    const MeterlogResult run = runMeterlog({u"convert"_qs, in, out}, environment);
    QVERIFY(run.finished);
    // 4 is also the exit code the failures test expects for input that cannot be read.
    QCOMPARE(run.exitCode, 4);
    QVERIFY2(run.err.contains("empty"), run.err.constData());
    QVERIFY2(run.err.contains(in.toLocal8Bit()), run.err.constData());
    // An earlier report stays byte for byte as it was; when there was none, none is created.
    QCOMPARE(QFile::exists(out), outExists);
    if (outExists)
        QCOMPARE(readFile(out), earlier);
    // Only the input file, plus the earlier report if there was one: no temporary or hidden file
    // is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), outExists ? 2 : 1);
}

void TestMeterlog::textAndXmlRoundTrip()
{
    QTemporaryDir dir;
    ReadingTable original = numberedTable(50);
    // Its value holds every XML special character, its function and unit are unusual, its Nval is
    // negative, and it has no range or auto text, so both writers and both readers meet odd
    // content.
    ReadingTable::Row awkward;
    awkward.no = 51;
    awkward.time = u"23:59:59"_qs;
    awkward.dcAc = u")"_qs;
    awkward.value = u"<&\"'>"_qs;
    awkward.unit = u"v"_qs;
    awkward.nval = -4001;
    original.append(awkward);
    const QString xml = dir.filePath(u"a.xml"_qs);
    QVERIFY(TableFiles::save(original, xml));

    // Converting to the .xls name must give the window's text form, as the comparison with
    // saveText below requires.
    const QString text = dir.filePath(u"b.xls"_qs);
    const QString back = dir.filePath(u"c.xml"_qs);
    QCOMPARE(runMeterlog({u"convert"_qs, xml, text}).exitCode, 0);
    QCOMPARE(runMeterlog({u"convert"_qs, text, back}).exitCode, 0);

    // The text form is the window's writer's, byte for byte; it has no Nval.
    const QString expectedText = dir.filePath(u"expected.txt"_qs);
    QVERIFY(TableFiles::saveText(original, expectedText));
    QCOMPARE(readFile(text), readFile(expectedText));
    const std::optional<ReadingTable> result = loadTable(back);
    QVERIFY(result);
    QCOMPARE(result->rowCount(), original.rowCount());
    for (qsizetype i = 0; i < original.rowCount(); ++i) {
        ReadingTable::Row expected = original.row(i);
        // The text step loses Nval, so the expected row drops it and the rest of the row can be
        // compared whole.
        expected.nval.reset();
        QCOMPARE(result->row(i), expected);
    }
}

void TestMeterlog::csvOut_data()
{
    QTest::addColumn<QString>("locale"); // LC_ALL of the run
    QTest::addColumn<bool>("fullDisk"); // --out is a link to /dev/full

    QTest::newRow("point") << u"C.UTF-8"_qs << false;
    QTest::newRow("comma decimal separator") << u"de_DE.UTF-8"_qs << false;
    // /dev/full accepts the open but fails every write with "no space left", so meterlog only
    // finds out once it writes rows.
    QTest::newRow("no room, rows beside the journal") << u"de_DE.UTF-8"_qs << true;
}

// --out rows.csv writes the rows the run recorded as the window's CSV writer does, the values
// with "." as the decimal point whatever the locale; when the file cannot take them, the file
// beside the journal is CSV too.
void TestMeterlog::csvOut()
{
    QFETCH(QString, locale);
    QFETCH(bool, fullDisk);

    QTemporaryDir dir;
    const QString capture = dir.filePath(u"capture.bin"_qs);
    QVERIFY(writeFile(capture,
                      meterReadings({"00012340010", "01203990410", "11000000001"})
                          + streamOf(u"walk"_qs, 200, 0.04, 11)));
    const QString out = dir.filePath(u"rows.csv"_qs);
    if (fullDisk)
        QVERIFY(QFile::link(u"/dev/full"_qs, out));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LC_ALL"_qs, locale);
    // Keeps the journal, and any file written in place of --out, inside the temporary folder,
    // under state/meterlink.
    environment.insert(u"XDG_STATE_HOME"_qs, dir.filePath(u"state"_qs));
    const MeterlogResult run
        = runMeterlog({u"--from"_qs, capture, u"--json"_qs, u"--out"_qs, out}, environment);
    QVERIFY(run.finished);
    // 5 is the exit code for output that cannot be written, as in the failures rows.
    QCOMPARE(run.exitCode, fullDisk ? 5 : 0);

    QString written = out;
    if (fullDisk) {
        // The fallback path is taken from meterlog's own message, then checked to be in the state
        // folder with the -rows.csv ending.
        const QRegularExpression instead(u"the rows are written to (.*) instead"_qs);
        const QRegularExpressionMatch match = instead.match(QString::fromLocal8Bit(run.err));
        QVERIFY2(match.hasMatch(), run.err.constData());
        written = match.captured(1);
        QCOMPARE(QFileInfo(written).path(), dir.filePath(u"state/meterlink"_qs));
        QVERIFY(written.endsWith(u"-rows.csv"_qs));
        // The link itself is neither replaced nor removed.
        QCOMPARE(fileKind(out), u"link"_qs);
    }

    // The rows as the --json lines reported them, through the CSV writer.
    ReadingTable recorded;
    for (const QJsonObject &o : jsonLines(run.out)) {
        // Only rows the JSON reports as recorded, without an error, go into the expected table, so
        // both writers get the same rows.
        if (!o.value(u"recorded"_qs).toBool() || o.contains(u"error"_qs))
            continue;
        ReadingTable::Row r;
        r.no = o.value(u"row"_qs).toInt();
        r.time = o.value(u"time"_qs).toString();
        r.dcAc = o.value(u"function"_qs).toString();
        r.value = o.value(u"value"_qs).toString();
        r.unit = o.value(u"unit_raw"_qs).toString();
        r.range = o.value(u"range"_qs).toString();
        r.autoText = o.value(u"auto"_qs).toString();
        recorded.append(r);
    }
    // More than half of the 203 readings must have become rows, so the comparison covers a real
    // stream.
    QVERIFY(recorded.rowCount() > 100);
    const QString expected = dir.filePath(u"expected.csv"_qs);
    QVERIFY(TableFiles::saveCsv(recorded, expected));
    const QByteArray bytes = readFile(written);
    QCOMPARE(bytes, readFile(expected));
    // Even under de_DE, the 1.234 V reading keeps its decimal point and is not quoted as "1,234".
    QVERIFY(bytes.contains(",1.234,V,4 V,Auto,1.234\r\n"));
    QVERIFY(!bytes.contains("\"1,234\""));
}

// convert writes CSV from any table file, as the window's writer does, and reads CSV back as
// the window's Open does.
void TestMeterlog::convertToCsv()
{
    QTemporaryDir dir;
    ReadingTable original = numberedTable(30);
    // Copies of row 0 whose values need CSV handling: a comma, quotes, a CRLF inside the field,
    // non-ASCII characters, and an empty value.
    for (const QString &value :
         {u"1,5"_qs, u"a \"b\""_qs, u"two\r\nlines"_qs, u"\u00B5A \u03A9"_qs, QString()}) {
        ReadingTable::Row r = original.row(0);
        r.value = value;
        original.append(r);
    }
    const QString xml = dir.filePath(u"rows.xml"_qs);
    QVERIFY(TableFiles::save(original, xml));
    const QString expected = dir.filePath(u"expected.csv"_qs);
    QVERIFY(TableFiles::saveCsv(original, expected));

    const QString csv = dir.filePath(u"rows.csv"_qs);
    const MeterlogResult run = runMeterlog({u"convert"_qs, xml, csv});
    QVERIFY2(run.finished && run.exitCode == 0, run.err.constData());
    QCOMPARE(readFile(csv), readFile(expected));

    const QString back = dir.filePath(u"back.xml"_qs);
    const MeterlogResult load = runMeterlog({u"convert"_qs, csv, back});
    QVERIFY2(load.finished && load.exitCode == 0, load.err.constData());
    // The CSV is read by the table library directly, and meterlog's XML from it must match that
    // row for row.
    ReadingTable fromCsv;
    QVERIFY(TableFiles::load(fromCsv, csv));
    const std::optional<ReadingTable> converted = loadTable(back);
    QVERIFY(converted);
    QCOMPARE(rowTexts(*converted), rowTexts(fromCsv));
    QCOMPARE(converted->rowCount(), original.rowCount());

    // A CSV file that cannot be read says why.
    QVERIFY(writeFile(csv, "No,Time\r\nx,12:00:00\r\n"));
    const MeterlogResult bad = runMeterlog({u"convert"_qs, csv, back});
    QCOMPARE(bad.exitCode, 4);
    QVERIFY2(bad.err.contains("Failed to Load File! Line 2: 'x' is not a whole number"),
             bad.err.constData());
}

void TestMeterlog::convertIntoAFifo_data()
{
    QTest::addColumn<QString>("outName");
    QTest::newRow("report") << u"out.pdf"_qs;
    QTest::newRow("XML") << u"out.xml"_qs;
    QTest::newRow("text") << u"out.txt"_qs;
    QTest::newRow("CSV") << u"out.csv"_qs;
}

// Whatever the output, a FIFO gets the whole of it and stays a FIFO.
void TestMeterlog::convertIntoAFifo()
{
    QFETCH(QString, outName);
    QTemporaryDir dir;
    const QString in = dir.filePath(u"rows.xml"_qs);
    // Its outputs are over 64 KiB, as checked below.
    QVERIFY(TableFiles::save(numberedTable(2500), in)); // more than a pipe holds at once
    QVERIFY(QDir().mkpath(dir.filePath(u"plain"_qs)));
    const QString plain = dir.filePath(u"plain/"_qs + outName);
    // The same conversion into a plain file gives the bytes the FIFO must receive.
    QCOMPARE(runMeterlog({u"convert"_qs, in, plain}).exitCode, 0);
    const QByteArray expected = readFile(plain);
    QVERIFY(expected.size() > 64 * 1024);

    const QString out = dir.filePath(outName);
    FifoReader reader(out);
    QVERIFY(reader.isValid());
    const MeterlogResult run = runMeterlog({u"convert"_qs, in, out});
    QVERIFY2(run.finished && run.exitCode == 0, run.err.constData());
    const QByteArray bytes = reader.bytes();
    QCOMPARE(fileKind(out), u"FIFO"_qs);
    if (outName.endsWith(u".pdf"_qs)) { // made at another moment: same pages, whole document
        QVERIFY(bytes.startsWith("%PDF-"));
        QVERIFY(bytes.trimmed().endsWith("%%EOF"));
        QCOMPARE(bytes.size(), expected.size());
        QCOMPARE(pdfPages(bytes), pdfPages(expected));
    } else {
        QCOMPARE(bytes, expected);
    }
}

void TestMeterlog::failures_data()
{
    // Each argument has %D replaced by the test's temporary folder. By row, exit 2 is a usage
    // error (as --help names it), 3 is a device that cannot be opened, 4 is input that cannot be
    // read, and 5 is output that cannot be written.
    QTest::addColumn<QStringList>("arguments"); // %D: a temporary folder
    QTest::addColumn<QString>("environment"); // NAME=VALUE or empty
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    // environment defaults to empty, meaning no variable is added.
    const auto row = [](const char *name, QStringList arguments, int exitCode, QString message,
                        QString environment = {}) {
        QTest::newRow(name) << arguments << environment << exitCode << message;
    };
    row("no source", {u"--out"_qs, u"%D/r.xml"_qs}, 2, u"no source"_qs);
    row("two sources", {u"--from"_qs, u"a"_qs, u"--port"_qs, u"b"_qs}, 2, u"only one"_qs);
    row("unknown option", {u"--from"_qs, u"a"_qs, u"--colour"_qs}, 2, u"colour"_qs);
    row("limit 0", {u"--from"_qs, u"a"_qs, u"--limit"_qs, u"0"_qs}, 2, u"--limit"_qs);
    row("limit not a number", {u"--from"_qs, u"a"_qs, u"--limit"_qs, u"1e4"_qs}, 2, u"1e4"_qs);
    row("interval not a number", {u"--from"_qs, u"a"_qs, u"--interval"_qs, u"-1"_qs}, 2,
        u"--interval"_qs);
    row("COM 5", {u"--com"_qs, u"5"_qs}, 2, u"1 to 4"_qs);
    row("capture of a replay", {u"--from"_qs, u"a"_qs, u"--capture"_qs, u"c"_qs}, 2,
        u"--capture"_qs);
    row("convert without output", {u"convert"_qs, u"a.xml"_qs}, 2, u"convert"_qs);
    row("recover without output", {u"--recover"_qs, u"%D/x.txt"_qs}, 2, u"--recover"_qs);
    row("recover while recording",
        {u"--recover"_qs, u"%D/x.txt"_qs, u"--from"_qs, u"a"_qs, u"o"_qs}, 2,
        u"--recover takes no other options"_qs);
    row("missing device", {u"--port"_qs, u"%D/ttyNone"_qs}, 3,
        u"cannot open %D/ttyNone: the device does not exist"_qs);
    row("COM 3 named by the environment", {u"--com"_qs, u"3"_qs}, 3,
        u"cannot open COM 3 (%D/ttyGone)"_qs, u"METERLINK_COM3=%D/ttyGone"_qs);
    row("no HID cable", {u"--hid"_qs}, 3, u"no HID cable \"USB to Serial\" is plugged in"_qs);
    row("no HID device at the path", {u"--hid"_qs, u"%D/hidraw9"_qs}, 3,
        u"cannot open %D/hidraw9: no HID device of that path is present"_qs);
    row("HID cable and a replay", {u"--hid"_qs, u"--from"_qs, u"a"_qs}, 2, u"only one"_qs);
    row("missing capture", {u"--from"_qs, u"%D/none.bin"_qs}, 4,
        u"cannot read the capture %D/none.bin"_qs);
    row("capture is a folder", {u"--from"_qs, u"%D"_qs}, 4, u"it is a folder"_qs);
    row("out in a missing folder", {u"--from"_qs, u"%D/x.bin"_qs, u"--out"_qs, u"%D/no/r.xml"_qs},
        5, u"cannot write %D/no/r.xml"_qs);
    row("out is a folder", {u"--from"_qs, u"%D/x.bin"_qs, u"--out"_qs, u"%D"_qs}, 5,
        u"it is a folder"_qs);
    row("convert a missing file", {u"convert"_qs, u"%D/none.txt"_qs, u"%D/o.xml"_qs}, 4,
        u"Failed to Load File! Could not read %D/none.txt"_qs);
    // x.xml is a truncated XML header written by the test, so loading it fails.
    row("convert broken XML", {u"convert"_qs, u"%D/x.xml"_qs, u"%D/o.txt"_qs}, 4,
        u"Failed to Load File!"_qs);
    // Over an earlier file, which stays as it was.
    row("convert a device", {u"convert"_qs, u"/dev/zero"_qs, u"%D/x.txt"_qs}, 4,
        u"Failed to Load File! Could not read /dev/zero: it is not a regular file"_qs);
    // The message must show the escape character and the NUL as escaped text. The test also checks
    // that stderr holds neither raw byte.
    row("convert a bad number", {u"convert"_qs, u"%D/e.txt"_qs, u"%D/o.xml"_qs}, 4,
        u"Line 2: '\\x1B]0;owned\\x07\\x00' is not a whole number"_qs);
    row("convert into a missing folder", {u"convert"_qs, u"%D/x.txt"_qs, u"%D/no/o.xml"_qs}, 5,
        u"%D/no/o.xml"_qs);
    row("report into a missing folder", {u"convert"_qs, u"%D/x.txt"_qs, u"%D/no/o.pdf"_qs}, 5,
        u"cannot write %D/no/o.pdf"_qs);
}

void TestMeterlog::failures()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, environment);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString d = dir.path();
    // The four fixtures: a one-reading capture, a truncated XML file, a small text table, and
    // e.txt with control bytes in a number field.
    QVERIFY(writeFile(dir.filePath(u"x.bin"_qs), meterReadings({"00012340010"})));
    QVERIFY(writeFile(dir.filePath(u"x.xml"_qs), "<?xml version=\"1.0\"?><DATAPACKET"));
    const QByteArray text = "No\tTime\r\n1\t09:05:04\tDCV\t1.234\r\n";
    QVERIFY(writeFile(dir.filePath(u"x.txt"_qs), text));
    // A number field holding a terminal's escape sequence and a NUL.
    QVERIFY(writeFile(dir.filePath(u"e.txt"_qs), QByteArray("No\r\n\x1B]0;owned\x07\0\r\n", 17)));
    for (QString &a : arguments)
        a.replace(u"%D"_qs, d);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!environment.isEmpty())
        env.insert(environment.section(u'=', 0, 0),
                   environment.section(u'=', 1).replace(u"%D"_qs, d));

    const MeterlogResult run = runMeterlog(arguments, env);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, exitCode);
    const QString err = QString::fromLocal8Bit(run.err);
    QVERIFY2(err.contains(message.replace(u"%D"_qs, d)), qPrintable(err));
    // Checked on the raw bytes, so no control byte from the input reaches the terminal unescaped.
    QVERIFY(!run.err.contains('\x1B') && !run.err.contains('\0'));
    QVERIFY(run.out.isEmpty());
    // Still exactly the four fixtures: no failed run left an output, partial or temporary file.
    QCOMPARE(QDir(d).entryList(QDir::Files | QDir::Hidden).size(), 4); // nothing left behind
    // x.txt is also the target of "convert a device", which must leave it as it was.
    QCOMPARE(readFile(dir.filePath(u"x.txt"_qs)), text);
}

void TestMeterlog::helpNamesTheExitCodes()
{
    const MeterlogResult run = runMeterlog({u"--help"_qs});
    QCOMPARE(run.exitCode, 0);
    // Each exit code line is matched with its leading line feed and indent, so the codes must
    // appear in the help's table layout.
    for (const char *text : {"--com N", "--port PATH", "--from FILE", "convert IN OUT",
                             "--recover JOURNAL OUT", "~/.local/state/meterlink",
                             "\n  2    usage error", "\n  3    ", "\n  4    ", "\n  5    "})
        QVERIFY2(run.out.contains(text), text);
}

void TestMeterlog::outThatCannotBeReplacedFailsAtStart_data()
{
    QTest::addColumn<QString>("out"); // in the test's folder
    QTest::addColumn<QString>("linkTo"); // out is a symbolic link to this, when given
    QTest::addColumn<QString>("reason");

    QTest::newRow("read-only file") << u"ro.xml"_qs << QString() << u"not writable"_qs;
    // The link points below x.bin, which is a regular file, so its target can never be created.
    QTest::newRow("link into a folder below a file")
        << u"link.xml"_qs << u"%D/x.bin/sub/rows.xml"_qs << u"cannot write %D/link.xml"_qs;
}

void TestMeterlog::outThatCannotBeReplacedFailsAtStart()
{
    QFETCH(QString, out);
    QFETCH(QString, linkTo);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString d = dir.path();
    // The folder takes anyone's files: only the file itself may refuse.
    QVERIFY(QFile::setPermissions(d, QFileDevice::Permissions(0x7777)));
    QVERIFY(writeFile(dir.filePath(u"x.bin"_qs), meterReadings({"00012340010"})));
    const QString outPath = dir.filePath(out);
    if (linkTo.isEmpty()) {
        QVERIFY(writeFile(outPath, "earlier rows"));
        QVERIFY(QFile::setPermissions(
            outPath, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    } else {
        QVERIFY(QFile::link(linkTo.replace(u"%D"_qs, d), outPath));
    }

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_STATE_HOME"_qs, dir.filePath(u"state"_qs));
    p.setProcessEnvironment(env);
    // Root writes a read-only file all the same: the run is an ordinary user's.
    p.setChildProcessModifier([] {
        // Runs in the child before meterlog starts. It drops to user and group 65534, and exits
        // with 99 if that fails, which the exit code check below would catch.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(99);
    });
    p.start(meterlogPath(), {u"--from"_qs, dir.filePath(u"x.bin"_qs), u"--out"_qs, outPath});
    QVERIFY(p.waitForFinished(60'000));
    QCOMPARE(p.exitCode(), 5);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(err.contains(reason.replace(u"%D"_qs, d)), qPrintable(err));
    // Refused before any row: no summary of a run.
    QVERIFY2(!err.contains(u"rows recorded"_qs), qPrintable(err));
    if (linkTo.isEmpty())
        QCOMPARE(readFile(outPath), QByteArray("earlier rows"));
}

void TestMeterlog::recoverWritesAJournal_data()
{
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<QString>("out");
    QTest::addColumn<int>("exitCode");
    // The rows show that a last line cut short is ignored without error, while a damaged line
    // after the good ones gives exit 4 yet still writes the two rows before it.
    QTest::addColumn<int>("rows"); // in OUT afterwards, -1: no OUT

    const QByteArray header = "No\tTime\tDC/AC\tValue\tUnit\tRange\tAUTO\tNval\r\n";
    const QByteArray two = "1\t09:05:04\tDCV\t1.234\tV\t4 V\tAuto\t1234\r\n"
                           "2\t09:05:05\tDCV\t  0@  \tV\t4 V\tAuto\t0\r\n";
    QTest::newRow("to XML") << header + two << u"rows.xml"_qs << 0 << 2;
    QTest::newRow("to text") << header + two << u"rows.txt"_qs << 0 << 2;
    QTest::newRow("last line cut short") << header + two + "3\t09:0" << u"rows.xml"_qs << 0 << 2;
    QTest::newRow("damaged line") << header + two + "x\ty\r\n" << u"rows.xml"_qs << 4 << 2;
    QTest::newRow("NUL bytes in a value")
        << header + two + "3\t09:05:06\tDCV\t" + QByteArray(4096, '\0') + "\tV\t4 V\tAuto\t1\r\n"
        << u"rows.xml"_qs << 4 << 2;
    QTest::newRow("line ending in LF alone")
        << header + two + "3\t09:05:06\tDCV\t1.000\tV\t4 V\tAuto\t1000\n"
        << u"rows.txt"_qs << 4 << 2;
    // Its first row would be taken for the header.
    QTest::newRow("no header") << two + two << u"rows.xml"_qs << 4 << -1;
    // An empty journal value means no file is written at all.
    QTest::newRow("no journal") << QByteArray() << u"rows.xml"_qs << 4 << -1;
    QTest::newRow("output below a file") << header + two << u"j.journal/rows.xml"_qs << 5 << -1;
}

void TestMeterlog::recoverWritesAJournal()
{
    QFETCH(QByteArray, journal);
    QFETCH(QString, out);
    QFETCH(int, exitCode);
    QFETCH(int, rows);

    QTemporaryDir dir;
    const QString journalPath = dir.filePath(u"j.journal"_qs);
    if (!journal.isEmpty())
        QVERIFY(writeFile(journalPath, journal));
    const MeterlogResult run = runMeterlog({u"--recover"_qs, journalPath, dir.filePath(out)});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, exitCode);
    // Every failing case must say why on stderr.
    if (exitCode != 0)
        QVERIFY(!run.err.isEmpty());
    if (rows < 0) {
        QVERIFY(!QFile::exists(dir.filePath(out)));
        return;
    }
    const std::optional<ReadingTable> written = loadTable(dir.filePath(out));
    QVERIFY(written);
    QCOMPARE(written->rowCount(), rows);
    // Every case that writes output has exactly two rows, so row(1) exists.
    QCOMPARE(written->row(1).no, std::optional<qint32>(2));
    QCOMPARE(written->row(0).value, u"1.234"_qs);
    QCOMPARE(written->row(0).time, u"09:05:04"_qs);
    QVERIFY(QFile::exists(journalPath)); // the journal stays for the user to remove
}

void TestMeterlog::replayThatEndsRemovesItsJournal()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(u"x.bin"_qs), streamOf(u"dcv"_qs, 200, 0, 1)));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_STATE_HOME"_qs, dir.filePath(u"state"_qs));
    // Once without --out and once with it. After each run, the state folder must hold no files.
    // That includes the case where the folder was never made, because a missing folder lists
    // empty.
    for (const QStringList &out :
         {QStringList {}, QStringList {u"--out"_qs, dir.filePath(u"r.xml"_qs)}}) {
        const MeterlogResult run
            = runMeterlog(QStringList {u"--from"_qs, dir.filePath(u"x.bin"_qs)} + out, env);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QDir(dir.filePath(u"state/meterlink"_qs)).entryList(QDir::Files), QStringList());
    }
}

void TestMeterlog::journalThatCannotBeWrittenSaysSoOnce()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(u"x.bin"_qs), streamOf(u"dcv"_qs, 300, 0, 1)));
    QVERIFY(writeFile(dir.filePath(u"file"_qs), "not a folder"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A state folder below a regular file can never be created, so no journal can be written.
    env.insert(u"XDG_STATE_HOME"_qs, dir.filePath(u"file/state"_qs));
    const QString out = dir.filePath(u"r.xml"_qs);
    const MeterlogResult run
        = runMeterlog({u"--from"_qs, dir.filePath(u"x.bin"_qs), u"--out"_qs, out}, env);
    QCOMPARE(run.exitCode, 0);
    // A single warning for the whole run, although each of the 300 rows misses the journal.
    QCOMPARE(run.err.count("cannot keep the rows in the journal"), 1);
    QVERIFY2(run.err.contains(QFile::encodeName(dir.filePath(u"file"_qs))), run.err.constData());
    // Recording went on: every row is written.
    const std::optional<ReadingTable> written = loadTable(out);
    QVERIFY(written);
    QCOMPARE(written->rowCount(), 300);
}

void TestMeterlog::hidReportsReplayAsTheSerialBytesDo()
{
    // The same readings once as the serial cable delivers them and once as the HID cable packs
    // them: three meter bytes a report at most, then reports without bytes while the meter
    // pauses. Both replays give the same JSON lines but for the time.
    MeterScript script = *MeterScript::fromName(u"walk"_qs, 11);
    QByteArray serial("\n");
    // A comment line at the top of the file, which the report reader must skip.
    QByteArray hid("# the cable's reports\n");
    for (int i = 0; i < 300; ++i) {
        const QByteArray wire = script.next().wireBytes();
        serial += wire;
        // Splits each reading into parts of at most 3 bytes. Each report is 0xF0 or'ed with the
        // part's length, then the part, then four zero bytes; for example, a 2-byte part starts
        // with 0xF2.
        for (qsizetype at = 0; at < wire.size(); at += 3) {
            const QByteArray part = wire.mid(at, 3);
            QByteArray report(1, char(0xF0 | part.size()));
            report += part + QByteArray(4, '\0');
            HidReportFile::appendLine(hid, 0, report);
        }
        // One, two or three empty reports after each reading, cycling with i, so that pauses of
        // different lengths appear between readings.
        for (int pause = 0; pause < 1 + i % 3; ++pause)
            HidReportFile::appendLine(hid, 0, QByteArray("\xF0\0\0\0\0\0\0", 8));
    }
    QTemporaryDir dir;
    const QString serialPath = dir.filePath(u"serial.bin"_qs);
    const QString hidPath = dir.filePath(u"reports.txt"_qs);
    QVERIFY(writeFile(serialPath, serial));
    QVERIFY(writeFile(hidPath, hid));

    const MeterlogResult fromSerial = runMeterlog({u"--from"_qs, serialPath, u"--json"_qs});
    const MeterlogResult fromHid = runMeterlog({u"--from-hid"_qs, hidPath, u"--json"_qs});
    QVERIFY2(fromHid.finished && fromHid.exitCode == 0, fromHid.err.constData());
    QVERIFY2(fromSerial.finished && fromSerial.exitCode == 0, fromSerial.err.constData());
    QList<QJsonObject> serialLines = jsonLines(fromSerial.out);
    QList<QJsonObject> hidLines = jsonLines(fromHid.out);
    // Noise-free readings, so each of the 300 becomes one line with no drops.
    QCOMPARE(serialLines.size(), 300);
    for (QList<QJsonObject> *lines : {&serialLines, &hidLines}) {
        for (QJsonObject &line : *lines) {
            // The two runs happen at different moments, so their time fields are removed before
            // the comparison.
            line.remove(u"time"_qs);
            line.remove(u"timestamp"_qs);
        }
    }
    QCOMPARE(hidLines, serialLines);
}

void TestMeterlog::hidReplayNamesABadLine()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"reports.txt"_qs);
    // The bad line is the last and has no line feed, so it is read only at the end of the file.
    QVERIFY(writeFile(path, "00 F0\n\n00 F3 3Z"));
    const MeterlogResult run = runMeterlog({u"--from-hid"_qs, path});
    QVERIFY(run.finished);
    // 4, as for any capture that cannot be read.
    QCOMPARE(run.exitCode, 4);
    const QString err = QString::fromLocal8Bit(run.err);
    QVERIFY2(err.contains(u"cannot read the capture "_qs + path
                          + u": line 3: \"3Z\" is not a byte of two hexadecimal digits"_qs),
             qPrintable(err));
}

// Supplies main(), which creates the application object and runs every slot of TestMeterlog.
QTEST_MAIN(TestMeterlog)
#include "tst_meterlog.moc"
