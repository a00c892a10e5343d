/*
 * Tests the program's smaller pieces apart from the meter window. These are serial port naming,
 * ordering and overrides; command-line parsing; help and version output from the real executable
 * with no display; conversion of file dialog filters and the choice of saved file name; and strict
 * integer parsing. Most tests are table driven: a _data slot adds named rows and the matching slot
 * fetches one row per run and compares a single call's result.
 */
#include "app/CommandLine.h"
#include "support/PortNames.h"
#include "support/Prompts.h"
#include "support/StrictInt.h"

#include <QProcess>
#include <QTest>

class TestSeams : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void portsOrderedAdaptersFirst();
    void portNumbersMapToPresentPorts();
    void overridesWin();
    void overrideOption_data();
    void overrideOption();
    void commandLine_data();
    void commandLine();
    void helpAndVersionNeedNoDisplay_data();
    void helpAndVersionNeedNoDisplay();
    void dialogFilters();
    void savedNameTakesTheFilterExtension_data();
    void savedNameTakesTheFilterExtension();
    void strictIntegers_data();
    void strictIntegers();
};

// Ordering puts ttyACM first, then ttyUSB, then ttyS, then any other device such as pts. Within a
// family the numbers sort by value, so ttyUSB2 comes before ttyUSB10.
void TestSeams::portsOrderedAdaptersFirst()
{
    const QStringList present {u"/dev/ttyS1"_qs,   u"/dev/ttyUSB10"_qs, u"/dev/pts/3"_qs,
                               u"/dev/ttyACM0"_qs, u"/dev/ttyS0"_qs,    u"/dev/ttyUSB2"_qs};
    QCOMPARE(PortNames::ordered(present),
             (QStringList {u"/dev/ttyACM0"_qs, u"/dev/ttyUSB2"_qs, u"/dev/ttyUSB10"_qs,
                           u"/dev/ttyS0"_qs, u"/dev/ttyS1"_qs, u"/dev/pts/3"_qs}));
}

// Port numbers are 1-based positions in the ordered list of present ports. With ttyS0 and ttyUSB0
// present, port 1 is ttyUSB0 and port 2 is ttyS0, while port 3 has no path.
void TestSeams::portNumbersMapToPresentPorts()
{
    QStringList present {u"/dev/ttyS0"_qs, u"/dev/ttyUSB0"_qs};
    // The lambda captures the list by reference, so a later append is seen on the next lookup.
    PortNames names([&] { return present; });
    QCOMPARE(names.devicePath(1), u"/dev/ttyUSB0"_qs);
    QCOMPARE(names.devicePath(2), u"/dev/ttyS0"_qs);
    QCOMPARE(names.devicePath(3), QString());
    // The mapping follows ports that come and go.
    present << u"/dev/ttyACM0"_qs;
    // Adding ttyACM0 shifts it to port 1, so positions are worked out again on each call.
    QCOMPARE(names.devicePath(1), u"/dev/ttyACM0"_qs);
    // A default-constructed PortNames gives no path for port 1.
    QCOMPARE(PortNames().devicePath(1), QString());
}

// Environment variables METERLINK_COMn and the --com option both set overrides. Ports without one
// still map to present devices.
void TestSeams::overridesWin()
{
    qputenv("METERLINK_COM2", "/dev/from-environment");
    qputenv("METERLINK_COM3", "/dev/env-three");
    PortNames names([] { return QStringList {u"/dev/ttyUSB0"_qs}; });
    names.readEnvironment();
    QVERIFY(names.addOverrideOption(u"3=/dev/pts/7"_qs, nullptr));
    // The variables are removed before any lookup, so the paths asserted below must have been
    // captured by readEnvironment.
    qunsetenv("METERLINK_COM2");
    qunsetenv("METERLINK_COM3");
    QCOMPARE(names.devicePath(1), u"/dev/ttyUSB0"_qs);
    QCOMPARE(names.devicePath(2), u"/dev/from-environment"_qs);
    QCOMPARE(names.devicePath(3), u"/dev/pts/7"_qs); // the command line wins
}

// Valid port numbers run from 1 to 4. Everything after the first '=' is the path, further '='
// included. An empty path or a missing number is rejected.
void TestSeams::overrideOption_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("valid");
    QTest::newRow("port 1") << u"1=/dev/ttyUSB0"_qs << true;
    QTest::newRow("path with =") << u"4=/tmp/a=b"_qs << true;
    QTest::newRow("port 5") << u"5=/dev/ttyUSB0"_qs << false;
    QTest::newRow("port 0") << u"0=/dev/ttyUSB0"_qs << false;
    QTest::newRow("no path") << u"1="_qs << false;
    QTest::newRow("no number") << u"/dev/ttyUSB0"_qs << false;
}

void TestSeams::overrideOption()
{
    QFETCH(QString, option);
    QFETCH(bool, valid);
    PortNames names;
    QString error;
    // The error text is filled exactly when the option is rejected.
    QCOMPARE(names.addOverrideOption(option, &error), valid);
    QCOMPARE(error.isEmpty(), valid);
}

// Columns: whether parsing ends the program and with which code, the Brimlow switch, the count of
// port overrides, the positional file and the plot flag. Bad input exits with code 2 and help with
// 0. --com works both as two arguments and in the "--com=" form. A named model clears Brimlow,
// which is otherwise on. A second positional file is an error.
void TestSeams::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("exitNow");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("brimlow");
    QTest::addColumn<int>("overrides");

    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("plot");

    QTest::newRow("nothing") << QStringList {} << false << 0 << true << 0 << QString() << false;
    QTest::newRow("two ports") << QStringList {u"--com"_qs, u"1=/dev/pts/3"_qs,
                                               u"--com=2=/dev/ttyUSB1"_qs}
                               << false << 0 << true << 2 << QString() << false;
    QTest::newRow("model") << QStringList {u"--model"_qs, u"IFFerrant"_qs} << false << 0 << false
                           << 0 << QString() << false;
    QTest::newRow("bad port") << QStringList {u"--com"_qs, u"9=/dev/x"_qs} << true << 2 << true << 0
                              << QString() << false;
    QTest::newRow("bad model") << QStringList {u"--model"_qs, u"x"_qs} << true << 2 << true << 0
                               << QString() << false;
    QTest::newRow("unknown option")
        << QStringList {u"--colour"_qs} << true << 2 << true << 0 << QString() << false;
    QTest::newRow("a file") << QStringList {u"run.xml"_qs} << false << 0 << true << 0
                            << u"run.xml"_qs << false;
    QTest::newRow("a file and the plot")
        << QStringList {u"--plot"_qs, u"/data/run one.xls"_qs} << false << 0 << true << 0
        << u"/data/run one.xls"_qs << true;
    QTest::newRow("the plot alone")
        << QStringList {u"--plot"_qs} << false << 0 << true << 0 << QString() << true;
    QTest::newRow("stray argument") << QStringList {u"file.xml"_qs, u"other.xml"_qs} << true << 2
                                    << true << 0 << QString() << false;
    QTest::newRow("help") << QStringList {u"--help"_qs} << true << 0 << true << 0 << QString()
                          << false;
}

void TestSeams::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, exitNow);
    QFETCH(int, exitCode);
    QFETCH(bool, brimlow);
    QFETCH(int, overrides);
    QFETCH(QString, file);
    QFETCH(bool, plot);

    // The program name is prepended because parse expects the full argument list, argv[0]
    // included.
    const CommandLine c = CommandLine::parse(QStringList {u"meterlink"_qs} + arguments);
    QCOMPARE(c.exitNow, exitNow);
    QCOMPARE(c.exitCode, exitCode);
    // When the program would exit, only the presence of a message is checked; the other fields are
    // not compared.
    if (exitNow) {
        QVERIFY(!c.message.isEmpty());
        return;
    }
    QCOMPARE(c.switches.Brimlow, brimlow);
    QCOMPARE(c.comOverrides.size(), overrides);
    QCOMPARE(c.file, file);
    QCOMPARE(c.plot, plot);
}

// Each row gives the output substring expected from help or version, including help given after
// another option.
void TestSeams::helpAndVersionNeedNoDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    QTest::newRow("--help") << QStringList {u"--help"_qs} << u"--com <N=PATH>"_qs;
    QTest::newRow("-h") << QStringList {u"-h"_qs} << u"--model <switches>"_qs;
    QTest::newRow("--help after an option")
        << QStringList {u"--com"_qs, u"1=/dev/ttyUSB0"_qs, u"--help"_qs} << u"Usage:"_qs;
    QTest::newRow("--version") << QStringList {u"--version"_qs} << u"MeterLink 2.0\n"_qs;
    QTest::newRow("-v") << QStringList {u"-v"_qs} << u"MeterLink 2.0\n"_qs;
}

// The real program, where no window system can be reached: the X11 platform without a display.
void TestSeams::helpAndVersionNeedNoDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    // With both display variables removed and the xcb platform forced, any attempt to open a
    // display would fail. The program must therefore answer these options before starting its GUI.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"DISPLAY"_qs);
    environment.remove(u"WAYLAND_DISPLAY"_qs);
    environment.insert(u"QT_QPA_PLATFORM"_qs, u"xcb"_qs);
    QProcess program;
    program.setProcessEnvironment(environment);
    // METERLINK_PATH is a macro supplied to this test, the path of the built program.
    program.start(QStringLiteral(METERLINK_PATH), arguments);
    QVERIFY(program.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QByteArray err = program.readAllStandardError();
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // Standard error is the failure message, so a crash or warning shows what the program printed.
    QVERIFY2(program.exitCode() == 0, err.constData());
    QVERIFY2(out.contains(expected), qPrintable(out));
    // A clean run also means nothing at all on standard error.
    QVERIFY2(err.isEmpty(), err.constData());
}

void TestSeams::dialogFilters()
{
    // A "description|patterns" pair becomes Qt's "description (patterns)". When the description
    // already ends with its patterns, as here, nothing is added twice.
    QCOMPARE(QtPrompts::qtFilter(u"Bitmaps (*.bmp)|*.bmp"_qs), u"Bitmaps (*.bmp)"_qs);
    // Pairs are joined with ";;", and ';'-separated patterns become space-separated inside the
    // parentheses.
    QCOMPARE(QtPrompts::qtFilter(u"Excel files|*.xls|Text files|*.txt;*.log"_qs),
             u"Excel files (*.xls);;Text files (*.txt *.log)"_qs);
}

// Rows give the name typed, the filter the dialog reports, the default extension and the expected
// saved name.
void TestSeams::savedNameTakesTheFilterExtension_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("selectedFilter"); // as Qt's dialog reports it
    QTest::addColumn<QString>("defaultExtension");
    QTest::addColumn<QString>("saved");

    // Builds one row from UTF-16 literals, so each row fits on one line.
    const auto row = [](const char *name, const char16_t *chosen, const char16_t *filter,
                        const char16_t *defaultExtension, const char16_t *saved) {
        QTest::newRow(name) << QString::fromUtf16(chosen) << QString::fromUtf16(filter)
                            << QString::fromUtf16(defaultExtension) << QString::fromUtf16(saved);
    };
    row("CSV filter", u"/d/drive", u"CSV File (*.csv)", u"xls", u"/d/drive.csv");
    row("first filter", u"/d/drive", u"Excel File (*.xls)", u"xls", u"/d/drive.xls");
    row("extension typed", u"/d/drive.txt", u"CSV File (*.csv)", u"xls", u"/d/drive.txt");
    row("extension in other letters", u"/d/drive.CSV", u"Excel File (*.xls)", u"xls",
        u"/d/drive.CSV");
    row("dot in the folder only", u"/d.v/drive", u"CSV File (*.csv)", u"xls", u"/d.v/drive.csv");
    row("no filter reported", u"/d/drive", u"", u"xls", u"/d/drive.xls");
    row("filter of several patterns", u"/d/drive", u"Text (*.txt *.log)", u"xls", u"/d/drive.txt");
    row("filter of any name", u"/d/drive", u"All (*)", u"xls", u"/d/drive.xls");
    row("no default extension", u"/d/drive", u"CSV File (*.csv)", u"", u"/d/drive");
    // The rows fix these rules. An extension already typed is kept in any case. A dot in a folder
    // name does not count as an extension. Otherwise the reported filter's first pattern supplies
    // the extension. No filter, or a "*" pattern, falls back to the default extension, and an
    // empty default adds none. A cancelled dialog gives an empty name.
    row("cancelled", u"", u"CSV File (*.csv)", u"xls", u"");
}

// The name a save dialog's answer stands for, whichever dialog (Qt's or the desktop's) gave it.
void TestSeams::savedNameTakesTheFilterExtension()
{
    QFETCH(QString, chosen);
    QFETCH(QString, selectedFilter);
    QFETCH(QString, defaultExtension);
    QFETCH(QString, saved);
    FileDialogOptions options;
    options.filter = u"Excel File(*.xls)|*.xls|CSV File(*.csv)|*.csv"_qs;
    options.defaultExtension = defaultExtension;
    QCOMPARE(QtPrompts::savedName(chosen, selectedFilter, options), saved);
}

// Accepted input is an optional single sign followed by ASCII digits, leading zeros allowed,
// within the 32-bit range. Blanks, hex letters, other characters and non-ASCII digits are
// rejected.
void TestSeams::strictIntegers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");

    QTest::newRow("digits") << u"0123"_qs << true << 123;
    QTest::newRow("minus") << u"-123"_qs << true << -123;
    QTest::newRow("plus") << u"+7"_qs << true << 7;
    QTest::newRow("largest") << u"2147483647"_qs << true << 2147483647;
    // The smallest int is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // in an int.
    QTest::newRow("smallest") << u"-2147483648"_qs << true << int(-2147483647 - 1);
    QTest::newRow("too large") << u"2147483648"_qs << false << 0;
    QTest::newRow("far too large") << u"99999999999999999999"_qs << false << 0;
    QTest::newRow("empty") << QString() << false << 0;
    QTest::newRow("sign alone") << u"-"_qs << false << 0;
    QTest::newRow("blank inside") << u"1 2"_qs << false << 0;
    QTest::newRow("leading blank") << u" 12"_qs << false << 0;
    QTest::newRow("hex digit") << u"1A"_qs << false << 0;
    QTest::newRow("overload mark") << u"0@"_qs << false << 0;
    QTest::newRow("two signs") << u"--1"_qs << false << 0;
    QTest::newRow("Arabic-Indic digit") << u"\u0661"_qs << false << 0;
}

void TestSeams::strictIntegers()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    // An empty optional means rejected; the value is compared only for valid rows.
    const std::optional<qint32> n = strictToInt(text);
    QCOMPARE(bool(n), valid);
    if (valid)
        QCOMPARE(*n, value);
}

// QTEST_GUILESS_MAIN makes only a QCoreApplication. Nothing here opens a widget, and the help test
// runs the GUI program as a separate process.
QTEST_GUILESS_MAIN(TestSeams)
#include "tst_seams.moc"
