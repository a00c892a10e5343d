// meterlog plot, the real executable on real files: each input form into each picture form as
// other programs read them, the figures it prints, and its refusals.

#include "MeterlogProcess.h"
#include "recording/RecordJournal.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Rows 1-4 volts (12.00, 12.50, 13.00, 14.50 V), row 5 an overload, rows 6-7 kilohms, row 8
// volts again (11.00 V); one second apart from 23:59:58, so the last is past midnight.
ReadingTable fixture()
{
    ReadingTable table;
    const QStringList values {u"12.00"_qs, u"12.50"_qs, u"13.00"_qs, u"14.50"_qs,
                              u"0.@"_qs,   u"1.234"_qs, u"1.240"_qs, u"11.00"_qs};
    for (int i = 0; i < values.size(); ++i) {
        ReadingTable::Row r;
        r.no = i + 1;
        // Seconds of the day, wrapping at 86400. Index 0 gives 86398, which is 23:59:58. Index 2
        // gives 0, which is 00:00:00. Index 7 gives 5, which is 00:00:05.
        const int s = (86398 + i) % 86400;
        r.time = u"%1:%2:%3"_qs.arg(s / 3600, 2, 10, QChar(u'0'))
                     .arg(s / 60 % 60, 2, 10, QChar(u'0'))
                     .arg(s % 60, 2, 10, QChar(u'0'));
        // Indexes 5 and 6 are rows 6 and 7.
        const bool ohms = i == 5 || i == 6;
        r.dcAc = ohms ? u"OHM"_qs : u"DCV"_qs;
        // "K *" is the unit as the file stores it. The figures expect plot to show it as kΩ.
        r.unit = ohms ? u"K *"_qs : u"V"_qs;
        r.range = ohms ? u"4 k *"_qs : u"40 V"_qs;
        r.autoText = u"Auto"_qs;
        r.value = values[i];
        table.append(r);
    }
    return table;
}

QString writeJournal(const QString &folder, const ReadingTable &table)
{
    RecordJournal journal(u"meterlog"_qs);
    journal.setFolder(folder);
    for (qsizetype i = 0; i < table.rowCount(); ++i)
        journal.append(table.row(i));
    // Synced so the rows are on disk before plot reads the journal.
    journal.sync();
    return journal.path(); // the journal stays as a crash leaves it
}

} // namespace

// Four copies of the fixture, as text, XML, CSV and a journal, are made once in initTestCase and
// shared by every case.
class TestMeterlogPlot : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everyInputIntoEveryPicture_data();
    void everyInputIntoEveryPicture();
    void figures_data();
    void figures();
    void refusals_data();
    void refusals();

private:
    // Lives as long as the test object, so the fixture files last for every test function.
    QTemporaryDir m_dir;
    QString m_text, m_xml, m_csv, m_journal;
};

void TestMeterlogPlot::initTestCase()
{
    const ReadingTable table = fixture();
    m_text = m_dir.filePath(u"rows.txt"_qs);
    m_xml = m_dir.filePath(u"rows.xml"_qs);
    m_csv = m_dir.filePath(u"rows.csv"_qs);
    QVERIFY(TableFiles::save(table, m_text));
    QVERIFY(TableFiles::save(table, m_xml));
    QVERIFY(TableFiles::save(table, m_csv));
    m_journal = writeJournal(m_dir.filePath(u"journals"_qs), table);
    QVERIFY(m_journal.endsWith(u".journal"_qs));
}

void TestMeterlogPlot::everyInputIntoEveryPicture_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("extension");
    // 4 inputs times 3 pictures give 12 rows.
    for (const char *input : {"txt", "xml", "csv", "journal"}) {
        for (const char *extension : {"png", "svg", "pdf"})
            QTest::addRow("%s to %s", input, extension)
                << QString::fromLatin1(input) << QString::fromLatin1(extension);
    }
}

void TestMeterlogPlot::everyInputIntoEveryPicture()
{
    QFETCH(QString, input);
    QFETCH(QString, extension);
    const QString in = input == u"txt" ? m_text
        : input == u"xml"              ? m_xml
        : input == u"csv"              ? m_csv
                                       : m_journal;
    const QString out = m_dir.filePath(u"plot-"_qs + input + u'.' + extension);
    const MeterlogResult run
        = runMeterlog({u"plot"_qs, in, out, u"--size"_qs, u"640x300"_qs, u"--stats"_qs});
    QVERIFY2(run.finished && run.exitCode == 0, run.err.constData());
    // Five readings count: the volt rows 1–4 and 8. Row 5 is an overload, and rows 6–7 are in
    // kilohms, not the newest row's unit.
    QVERIFY2(run.out.contains("count: 5\n"), run.out.constData());
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    if (extension == u"png") {
        const QImage image = QImage::fromData(bytes, "PNG");
        // The PNG must have exactly the size given by --size.
        QCOMPARE(image.size(), QSize(640, 300));
    } else if (extension == u"svg") {
        QVERIFY(bytes.startsWith("<?xml") && bytes.contains("<svg") && bytes.contains("</svg>"));
    } else {
        QVERIFY(bytes.startsWith("%PDF") && bytes.trimmed().endsWith("%%EOF"));
    }
}

void TestMeterlogPlot::figures_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("lines");
    // Counted values 12, 12.5, 13, 14.5 and 11 have a sum of 63, so the mean is 12.6. The squared
    // deviations sum to 6.7, divided by 4 that is 1.675, and its square root is 1.294218. Duration
    // runs from 23:59:58 to 00:00:05 across midnight, which is 7 s.
    QTest::newRow("the newest row's unit, every row")
        << QStringList()
        << QStringList {u"rows: 1–8"_qs,
                        u"unit: V"_qs,
                        u"count: 5"_qs,
                        u"minimum: 11 V"_qs,
                        u"maximum: 14.5 V"_qs,
                        u"mean: 12.6 V"_qs,
                        u"standard deviation: 1.294218 V"_qs,
                        u"duration: 7 s"_qs};
    // 1.234 and 1.240 give a mean of 1.237. The squared deviations sum to 0.000018, divided by 1,
    // with a square root of 0.004242641.
    QTest::newRow("kilohms by the file's own text")
        << QStringList {u"--unit"_qs, u"K *"_qs}
        << QStringList {u"rows: 1–8"_qs,
                        u"unit: kΩ"_qs,
                        u"count: 2"_qs,
                        u"minimum: 1.234 kΩ"_qs,
                        u"maximum: 1.24 kΩ"_qs,
                        u"mean: 1.237 kΩ"_qs,
                        u"standard deviation: 0.004242641 kΩ"_qs,
                        u"duration: 7 s"_qs};
    // 12.5 and 13 give a mean of 12.75 and a standard deviation of 0.3535534. The two rows are at
    // 23:59:59 and 00:00:00, 1 s apart.
    QTest::newRow("some rows, by time") << QStringList {u"--rows"_qs, u"2-3"_qs, u"--time"_qs}
                                        << QStringList {u"rows: 2–3"_qs,
                                                        u"unit: V"_qs,
                                                        u"count: 2"_qs,
                                                        u"minimum: 12.5 V"_qs,
                                                        u"maximum: 13 V"_qs,
                                                        u"mean: 12.75 V"_qs,
                                                        u"standard deviation: 0.3535534 V"_qs,
                                                        u"duration: 1 s"_qs};
    // The lower-case "v" still matches V. Only row 8 counts, so there is no standard deviation.
    // The duration still runs over rows 5 to 8, 00:00:02 to 00:00:05, which is 3 s.
    QTest::newRow("rows to the end, only an overload and kilohms")
        << QStringList {u"--rows"_qs, u"5-"_qs, u"--unit"_qs, u"v"_qs}
        << QStringList {u"rows: 5–8"_qs,
                        u"unit: V"_qs,
                        u"count: 1"_qs,
                        u"minimum: 11 V"_qs,
                        u"maximum: 11 V"_qs,
                        u"mean: 11 V"_qs,
                        u"standard deviation: —"_qs,
                        u"duration: 3 s"_qs};
}

void TestMeterlogPlot::figures()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, lines);
    const QString out = m_dir.filePath(u"figures.png"_qs);
    const MeterlogResult run
        = runMeterlog(QStringList {u"plot"_qs, m_text, out, u"--stats"_qs} + options);
    QVERIFY2(run.finished && run.exitCode == 0, run.err.constData());
    // SkipEmptyParts drops the empty piece after the last newline. The whole output must equal the
    // expected lines, so nothing else may be printed.
    QCOMPARE(QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts), lines);
}

void TestMeterlogPlot::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // "EMPTY" and "TEXT" are placeholders in the same way, replaced in refusals.
    const QString out = u"OUT"_qs; // replaced by a path in the folder
    QTest::newRow("no such file") << QStringList {u"plot"_qs, u"/nonexistent/rows.txt"_qs, out} << 4
                                  << u"Failed to Load File!"_qs;
    QTest::newRow("empty table") << QStringList {u"plot"_qs, u"EMPTY"_qs, out} << 4
                                 << u"is empty"_qs;
    // The units listed are the ones the fixture holds.
    QTest::newRow("unit not present")
        << QStringList {u"plot"_qs, u"TEXT"_qs, out, u"--unit"_qs, u"mA"_qs} << 4
        << u"its units: V, kΩ"_qs;
    // The fixture holds 8 rows, so 9 is past the end.
    QTest::newRow("rows past the end")
        << QStringList {u"plot"_qs, u"TEXT"_qs, out, u"--rows"_qs, u"9-12"_qs} << 4
        << u"holds 8 rows"_qs;
    QTest::newRow("rows backwards")
        << QStringList {u"plot"_qs, u"TEXT"_qs, out, u"--rows"_qs, u"5-2"_qs} << 2
        << u"--rows wants"_qs;
    QTest::newRow("size too small")
        << QStringList {u"plot"_qs, u"TEXT"_qs, out, u"--size"_qs, u"20x10"_qs} << 2
        << u"--size wants"_qs;
    // The output kind is chosen by its extension, and .bmp is not one of them.
    QTest::newRow("not a picture")
        << QStringList {u"plot"_qs, u"TEXT"_qs, u"plot.bmp"_qs} << 2 << u".png, .svg or .pdf"_qs;
    // A missing folder fails on writing, with exit code 5, and the message names the path.
    QTest::newRow("a folder that is not there")
        << QStringList {u"plot"_qs, u"TEXT"_qs, u"/nonexistent/plot.png"_qs} << 5
        << u"/nonexistent/plot.png"_qs;
    QTest::newRow("plot's option to convert")
        << QStringList {u"convert"_qs, u"TEXT"_qs, u"x.csv"_qs, u"--stats"_qs} << 2
        << u"--stats"_qs;
    QTest::newRow("plot's option to a recording")
        << QStringList {u"--from"_qs, u"TEXT"_qs, u"--unit"_qs, u"V"_qs} << 2
        << u"option of plot"_qs;
    QTest::newRow("a recording option to plot")
        << QStringList {u"plot"_qs, u"TEXT"_qs, out, u"--limit"_qs, u"5"_qs} << 2
        << u"plot takes no --limit"_qs;
}

// Each refusal says what is wrong, writes nothing and leaves the exit code the help names.
void TestMeterlogPlot::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString empty = dir.filePath(u"empty.txt"_qs);
    // A saved table with no rows, for the "is empty" refusal.
    QVERIFY(TableFiles::save(ReadingTable(), empty));
    const QString out = dir.filePath(u"plot.png"_qs);
    for (QString &a : arguments) {
        if (a == u"OUT")
            a = out;
        else if (a == u"EMPTY")
            a = empty;
        else if (a.startsWith(u"TEXT"))
            a = m_text + a.mid(4);
        else if (a == u"plot.bmp" || a == u"x.csv")
            a = dir.filePath(a);
    }
    const MeterlogResult run = runMeterlog(arguments);
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == exitCode, run.err.constData());
    QVERIFY2(QString::fromLocal8Bit(run.err).contains(message), run.err.constData());
    if (exitCode != 0)
        QVERIFY(!QFile::exists(out) && !QFile::exists(dir.filePath(u"plot.bmp"_qs)));
}

QTEST_GUILESS_MAIN(TestMeterlogPlot)
#include "tst_meterlog_plot.moc"
