/*
 * Exercises TableFiles' three table forms, tab-separated text, CSV and XML data packets, by
 * writing real files into a fresh temporary folder for each test and reading them back, comparing
 * exact bytes or row texts. Helpers build a row from its eight field values, flatten rows to
 * '|'-joined strings and wrap FIELD and ROW elements into a packet, so an expected result fits on
 * one line. Each data-driven slot pairs a _data function that adds named rows of columns with a
 * body that QFETCHes them. Failure cases check that an error text is set, which rows survive a bad
 * load, and that a failed save leaves the earlier file and no stray file behind.
 */
#include "meter/FrameDecoder.h"
#include "recording/ReadingTable.h"
#include "recording/TableFiles.h"
#include "support/FileBytes.h"
#include "support/FileTargets.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

// The table files as the program writes and reads them: real files in a temporary folder.
class TestDataFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init before every test function, so each test starts in a new empty folder and
    // never sees files written by another.
    void init();

    void textRoundTrip();
    void emptyTableWritesTheHeaderOnly();
    void textBytesAreExact();
    void textLoadAppends();
    void textLines_data();
    void textLines();
    void textParts_data();
    void textParts();
    void textLoadFailures_data();
    void textLoadFailures();
    void extensionRule_data();
    void extensionRule();

    void csvFields_data();
    void csvFields();
    void csvFileOfATable();
    void csvReadsBack();
    void csvAsSpreadsheetsSaveIt_data();
    void csvAsSpreadsheetsSaveIt();
    void csvLoadFailures_data();
    void csvLoadFailures();
    void csvExtensionRule_data();
    void csvExtensionRule();

    void xmlRoundTrip();
    void xmlBytesAreExact();
    void otherWritersPacketsLoad_data();
    void otherWritersPacketsLoad();
    void tolerantPackets_data();
    void tolerantPackets();
    void xmlLoadFailures_data();
    void xmlLoadFailures();

    void saveFailures_data();
    void saveFailures();
    void failedSaveKeepsTheEarlierFile_data();
    void failedSaveKeepsTheEarlierFile();
    void readOnlyFolderKeepsTheEarlierFile();
    void savesFollowTheWriterRule_data();
    void savesFollowTheWriterRule();

private:
    // The name may hold folder parts, as in "dir.xml/file", which tests create with mkpath before
    // saving.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Replaced in init; resetting the unique_ptr destroys the previous QTemporaryDir, which by
    // default removes its folder and everything in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// The text form's first line: seven tab-separated names ending in CR LF, with no Nval column, so
// Nval never reaches a text file. Used both as expected output and as the prefix of files written
// by hand for loading.
const QByteArray header = "No\tTime\tDC/AC\tValue\tUnit\tRange\tAUTO\r\n";

// No and Nval are optional so a test can write a row whose number fields are empty; the arguments
// follow the column order of the header.
ReadingTable::Row makeRow(std::optional<qint32> no, const QString &time, const QString &dcAc,
                          const QString &value, const QString &unit, const QString &range,
                          const QString &autoText, std::optional<qint32> nval)
{
    ReadingTable::Row r;
    r.no = no;
    r.time = time;
    r.dcAc = dcAc;
    r.value = value;
    r.unit = unit;
    r.range = range;
    r.autoText = autoText;
    r.nval = nval;
    return r;
}

// Three rows that differ in function, sign, unit (one with a non-ASCII symbol) and range (one
// empty); every row has an Nval, so a text round trip must drop it while an XML one keeps it.
ReadingTable sampleTable()
{
    ReadingTable t;
    t.append(
        makeRow(1, u"12:00:01"_qs, u"DCV"_qs, u"1.234"_qs, u"V"_qs, u"4 V"_qs, u"Auto"_qs, 1234));
    t.append(makeRow(2, u"12:00:02"_qs, u"ACV"_qs, u"-0.567"_qs, u"mV"_qs, u"400 mV"_qs, u"Manu"_qs,
                     -567));
    t.append(
        makeRow(3, u"12:00:03"_qs, u"TEMP"_qs, u"21.5"_qs, u"\u00B0C"_qs, u""_qs, u"Auto"_qs, 215));
    return t;
}

// Whole Row values, Nval included, so QCOMPARE on the lists catches a difference in any field, not
// only in the texts.
QList<ReadingTable::Row> rowsOf(const ReadingTable &t)
{
    QList<ReadingTable::Row> rows;
    for (qsizetype i = 0; i < t.rowCount(); ++i)
        rows << t.row(i);
    return rows;
}

// A row as "No|Time|DC/AC|Value|Unit|Range|Auto|Nval".
QString joined(const ReadingTable::Row &r)
{
    QStringList texts;
    // An empty optional number gives an empty text, so a row with nothing in it joins to seven
    // bars, "|||||||".
    for (int f = 0; f < ReadingTable::FieldCount; ++f)
        texts << r.text(ReadingTable::Field(f));
    return texts.join(u'|');
}

QStringList joinedRows(const ReadingTable &t)
{
    QStringList rows;
    for (qsizetype i = 0; i < t.rowCount(); ++i)
        rows << joined(t.row(i));
    return rows;
}

// A packet with the given FIELD and ROW elements.
QByteArray packet(const QByteArray &fields, const QByteArray &rows)
{
    // The declaration ends with a bare LF where saveXml writes CR LF; packets built here are only
    // loaded, never compared with saved bytes.
    return "<?xml version=\"1.0\" standalone=\"yes\"?>\n<DATAPACKET Version=\"2.0\"><METADATA>"
           "<FIELDS>"
        + fields + "</FIELDS><PARAMS/></METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>\n";
}

// All eight columns in table order, No and Nval typed i4 and the texts as strings of width 20;
// xmlBytesAreExact shows saveXml writes exactly this list.
const QByteArray allFields = "<FIELD attrname=\"No\" fieldtype=\"i4\"/>"
                             "<FIELD attrname=\"Time\" fieldtype=\"string\" WIDTH=\"20\"/>"
                             "<FIELD attrname=\"DC/AC\" fieldtype=\"string\" WIDTH=\"20\"/>"
                             "<FIELD attrname=\"Value\" fieldtype=\"string\" WIDTH=\"20\"/>"
                             "<FIELD attrname=\"Unit\" fieldtype=\"string\" WIDTH=\"20\"/>"
                             "<FIELD attrname=\"Range\" fieldtype=\"string\" WIDTH=\"20\"/>"
                             "<FIELD attrname=\"Auto\" fieldtype=\"string\" WIDTH=\"20\"/>"
                             "<FIELD attrname=\"Nval\" fieldtype=\"i4\"/>";

} // namespace

void TestDataFiles::init()
{
    // A QTemporaryDir that could not create its folder would send every path() into an invalid
    // place, so the test stops here instead.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Saved under ".xls", but saveText is called directly, so the form does not depend on the name
// rule.
void TestDataFiles::textRoundTrip()
{
    const ReadingTable saved = sampleTable();
    QString error;
    QVERIFY2(TableFiles::saveText(saved, path(u"rows.xls"_qs), &error), qPrintable(error));
    ReadingTable loaded;
    QVERIFY(TableFiles::loadText(loaded, path(u"rows.xls"_qs)));
    QCOMPARE(loaded.rowCount(), 3);
    for (qsizetype i = 0; i < 3; ++i) {
        ReadingTable::Row expected = saved.row(i);
        // Only Nval is lost; every other field, the optional No included, must come back equal.
        expected.nval.reset(); // the text form has no Nval
        QCOMPARE(loaded.row(i), expected);
    }
}

// With no rows the file is the header alone, and loading it adds nothing and still succeeds; an
// empty file with no header fails instead (see textLoadFailures).
void TestDataFiles::emptyTableWritesTheHeaderOnly()
{
    QVERIFY(TableFiles::saveText(ReadingTable(), path(u"empty.txt"_qs)));
    QCOMPARE(readFile(path(u"empty.txt"_qs)), header);
    ReadingTable loaded;
    QVERIFY(TableFiles::loadText(loaded, path(u"empty.txt"_qs)));
    QCOMPARE(loaded.rowCount(), 0);
}

void TestDataFiles::textBytesAreExact()
{
    ReadingTable t;
    t.append(makeRow(7, u" 12:00:01 "_qs, u"\tDCV"_qs, u"1.234\r\n"_qs, u"V"_qs, u"4  V"_qs,
                     u"Auto\u0001"_qs, 1234));
    // An empty No is written as an empty field, and the Nval of 5 appears nowhere in the line.
    t.append(makeRow(std::nullopt, {}, {}, u"x"_qs, {}, {}, {}, 5));
    // A negative No keeps its sign, and the non-ASCII function text is written in UTF-8.
    t.append(makeRow(-12, u"t"_qs, u"\u00B5A"_qs, {}, {}, {}, {}, std::nullopt));
    QVERIFY(TableFiles::saveText(t, path(u"exact.txt"_qs)));
    const QByteArray expected = header + "7\t12:00:01\tDCV\t1.234\tV\t4  V\tAuto\r\n"
        + "\t\t\tx\t\t\t\r\n"
        + "-12\tt\t\xC2\xB5"
          "A\t\t\t\t\r\n";
    QCOMPARE(readFile(path(u"exact.txt"_qs)), expected);
}

void TestDataFiles::textLoadAppends()
{
    // Loading appends to what the table already holds: two loads of a three-row file give six
    // rows, the fourth equal to the first.
    QVERIFY(TableFiles::saveText(sampleTable(), path(u"rows.txt"_qs)));
    ReadingTable t;
    QVERIFY(TableFiles::loadText(t, path(u"rows.txt"_qs)));
    QVERIFY(TableFiles::loadText(t, path(u"rows.txt"_qs)));
    QCOMPARE(t.rowCount(), 6);
    QCOMPARE(t.row(3), t.row(0));
    QCOMPARE(t.text(5, ReadingTable::Unit), u"\u00B0C"_qs);
}

// Each case gives the file's bytes and the "No|Time" of every row that loading must produce; the
// first line is always treated as the header.
void TestDataFiles::textLines_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("rows"); // "No|Time" of each row loaded
    const QStringList ab {u"1|a"_qs, u"2|b"_qs};
    // CR LF, lone LF, lone CR, and a mix of them each end one line, so all four give the same two
    // rows.
    QTest::newRow("CR LF") << QByteArray("H\r\n1\ta\r\n2\tb\r\n") << ab;
    QTest::newRow("LF") << QByteArray("H\n1\ta\n2\tb\n") << ab;
    QTest::newRow("CR") << QByteArray("H\r1\ta\r2\tb\r") << ab;
    QTest::newRow("mixed") << QByteArray("H\n1\ta\r2\tb\r\n") << ab;
    // A last line without a line end still becomes a row.
    QTest::newRow("last line unended") << QByteArray("H\r\n1\ta\r\n2\tb") << ab;
    // An empty line between rows is not skipped: it loads as a row with every field empty.
    QTest::newRow("empty line inside")
        << QByteArray("H\r\n1\ta\r\n\r\n2\tb\r\n") << QStringList {u"1|a"_qs, u"|"_qs, u"2|b"_qs};
    // LF followed by CR is two line ends, not one, so an empty row appears between them; only CR
    // followed by LF is read as a single break.
    QTest::newRow("LF CR ends two lines")
        << QByteArray("H\r\n1\ta\n\r2\tb") << QStringList {u"1|a"_qs, u"|"_qs, u"2|b"_qs};
    QTest::newRow("header only") << QByteArray("No\tTime\r\n") << QStringList {};
    QTest::newRow("header unended") << QByteArray("No\tTime") << QStringList {};
    // The first line is dropped even when it looks like data, so "1\tdropped" is lost and only
    // "2\tkept" loads.
    QTest::newRow("first line is dropped whatever it holds")
        << QByteArray("1\tdropped\r\n2\tkept\r\n") << QStringList {u"2|kept"_qs};
    QTest::newRow("empty first line") << QByteArray("\r\n1\ta\r\n") << QStringList {u"1|a"_qs};
}

void TestDataFiles::textLines()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, rows);
    // The raw bytes go straight to the file, so the loader sees the line ends exactly as the case
    // wrote them.
    QVERIFY(writeFile(path(u"lines.txt"_qs), content));
    ReadingTable t;
    QVERIFY(TableFiles::loadText(t, path(u"lines.txt"_qs)));
    QStringList loaded;
    for (qsizetype i = 0; i < t.rowCount(); ++i)
        loaded << t.text(i, ReadingTable::No) + u'|' + t.text(i, ReadingTable::Time);
    QCOMPARE(loaded, rows);
}

void TestDataFiles::textParts_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("row"); // all eight fields as joined() writes them
    // With all eight parts, the eighth fills Nval, so a text file written elsewhere can carry it
    // even though saveText never writes it.
    QTest::newRow("eight parts fill Nval")
        << QByteArray("1\tt\td\tv\tu\tr\ta\t42") << u"1|t|d|v|u|r|a|42"_qs;
    // Missing trailing parts leave their fields empty rather than failing the line.
    QTest::newRow("fewer parts leave the rest empty") << QByteArray("5\tt") << u"5|t||||||"_qs;
    QTest::newRow("empty No") << QByteArray("\tt\td") << u"|t|d|||||"_qs;
    QTest::newRow("empty Nval") << QByteArray("1\t\t\t\t\t\t\t") << u"1|||||||"_qs;
    // A leading plus is accepted and dropped from No, and the smallest 32-bit value, -2147483648,
    // is accepted in Nval.
    QTest::newRow("signed numbers")
        << QByteArray("+7\t\t\t\t\t\t\t-2147483648") << u"7|||||||-2147483648"_qs;
    // Loading keeps texts as they are: the surrounding blanks, the quotes and "&amp;" are neither
    // trimmed nor decoded, unlike writing, which trims.
    QTest::newRow("texts taken as they are")
        << QByteArray("1\t  t  \t\"q\"\t&amp;") << u"1|  t  |\"q\"|&amp;||||"_qs;
    // Only the first 20 characters of a text are kept: the 24-character time loads as
    // "12345678901234567890".
    QTest::newRow("texts cut at 20")
        << QByteArray("1\t123456789012345678901234") << u"1|12345678901234567890||||||"_qs;
    QTest::newRow("empty line") << QByteArray("") << u"|||||||"_qs;
}

void TestDataFiles::textParts()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, row);
    // Header, the one line and CR LF, so each case must load exactly one row.
    QVERIFY(writeFile(path(u"parts.txt"_qs), header + line + "\r\n"));
    ReadingTable t;
    QVERIFY(TableFiles::loadText(t, path(u"parts.txt"_qs)));
    QCOMPARE(t.rowCount(), 1);
    QCOMPARE(joined(t.row(0)), row);
}

void TestDataFiles::textLoadFailures_data()
{
    // "file" writes a header, a good line, the bad line and a line after it; "missing" writes
    // nothing; "folder" puts a directory where the file would be.
    QTest::addColumn<QString>("kind"); // "file", "missing" or "folder"
    QTest::addColumn<QByteArray>("badLine");
    // The table starts with one row, so 2 means the good line before the bad one was added and the
    // load stopped there.
    QTest::addColumn<int>("rows"); // after the load, with one row there before
    QTest::newRow("no number in No") << u"file"_qs << QByteArray("x1\tt") << 2;
    QTest::newRow("blank before No") << u"file"_qs << QByteArray(" 1\tt") << 2;
    // One more than the largest qint32, so No fails instead of wrapping.
    QTest::newRow("No beyond 32 bits") << u"file"_qs << QByteArray("2147483648\tt") << 2;
    QTest::newRow("no number in Nval") << u"file"_qs << QByteArray("1\t\t\t\t\t\t\tn") << 2;
    // A ninth part is an error, not ignored.
    QTest::newRow("nine parts") << u"file"_qs << QByteArray("1\t2\t3\t4\t5\t6\t7\t8\t9") << 2;
    // An empty file has no header and fails, leaving the table at its one row.
    QTest::newRow("empty file") << u"file"_qs << QByteArray() << 1;
    QTest::newRow("missing file") << u"missing"_qs << QByteArray() << 1;
    QTest::newRow("folder") << u"folder"_qs << QByteArray() << 1;
}

void TestDataFiles::textLoadFailures()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, badLine);
    QFETCH(int, rows);
    const QString file = path(u"bad.txt"_qs);
    if (kind == u"folder")
        QVERIFY(QDir().mkpath(file));
    if (kind == u"file") {
        const QByteArray content = badLine.isEmpty()
            ? QByteArray()
            : header + "10\tgood\r\n" + badLine + "\r\n11\tafter\r\n";
        QVERIFY(writeFile(file, content));
    }
    const ReadingTable::Row first = sampleTable().row(0);
    ReadingTable t;
    t.append(first);
    QString error;
    // Every failing case must both return false and set an error text.
    QVERIFY(!TableFiles::loadText(t, file, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(t.rowCount(), rows);
    // A failed load never touches rows that were already there.
    QCOMPARE(t.row(0), first);
    if (rows == 2) // the good line before the bad one, nothing after it
        QCOMPARE(joined(t.row(1)), u"10|good||||||"_qs);
}

void TestDataFiles::extensionRule_data()
{
    // Whether save and load choose XML for a name; everything else here takes the text form.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("xml");
    QTest::newRow(".xml") << u"rows.xml"_qs << true;
    QTest::newRow("only .xml") << u".xml"_qs << true;
    QTest::newRow("two dots") << u"rows.old.xml"_qs << true;
    // The rule is case-sensitive: ".XML" and ".Xml" choose the text form.
    QTest::newRow(".XML") << u"rows.XML"_qs << false;
    QTest::newRow(".Xml") << u"rows.Xml"_qs << false;
    QTest::newRow(".xls") << u"rows.xls"_qs << false;
    QTest::newRow(".txt") << u"rows.txt"_qs << false;
    // Only the last suffix counts, so ".xml.txt" and ".xmlx" are text, while "rows.old.xml" is
    // XML.
    QTest::newRow(".xml.txt") << u"rows.xml.txt"_qs << false;
    QTest::newRow(".xmlx") << u"rows.xmlx"_qs << false;
    QTest::newRow("no extension") << u"noext"_qs << false;
    // The dot is in the folder's name, not the file's, so "file" has no extension and is text.
    QTest::newRow("dot in the folder") << u"dir.xml/file"_qs << false;
}

void TestDataFiles::extensionRule()
{
    QFETCH(QString, name);
    QFETCH(bool, xml);
    const QString file = path(name);
    QCOMPARE(TableFiles::isXmlName(file), xml);
    // Makes the folder part of the name, such as "dir.xml", so the save has somewhere to write.
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    QVERIFY(TableFiles::save(sampleTable(), file));
    QCOMPARE(readFile(file).startsWith("<?xml"), xml);
    // An XML file starts with its declaration and a text file with the header, never both.
    QCOMPARE(readFile(file).startsWith(header), !xml);
    ReadingTable loaded;
    QVERIFY(TableFiles::load(loaded, file));
    QCOMPARE(loaded.rowCount(), 3);
    // Nval comes back only from XML, since the text form has no Nval column.
    QCOMPARE(loaded.integer(0, ReadingTable::Nval).has_value(), xml);
}

void TestDataFiles::csvFields_data()
{
    // Each case's text goes into the Time and AUTO fields of one row; the cell is the bytes that
    // must stand for it in the CSV line.
    QTest::addColumn<QString>("text"); // written into each text field of one row, No empty
    QTest::addColumn<QByteArray>("field"); // as it stands in the CSV line
    QTest::newRow("plain") << u"DCV"_qs << QByteArray("DCV");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("blank inside") << u"4 V"_qs << QByteArray("4 V");
    // A comma inside a cell, such as a decimal comma, makes the whole cell quoted, so "1,234"
    // stays one cell.
    QTest::newRow("comma decimal separator") << u"1,234"_qs << QByteArray("\"1,234\"");
    QTest::newRow("comma alone") << u","_qs << QByteArray("\",\"");
    // A quote is doubled inside a quoted cell: say "hi" is written as "say ""hi""".
    QTest::newRow("quote") << u"say \"hi\""_qs << QByteArray("\"say \"\"hi\"\"\"");
    QTest::newRow("quote alone") << u"\""_qs << QByteArray("\"\"\"\"");
    QTest::newRow("CR LF inside") << u"a\r\nb"_qs << QByteArray("\"a\r\nb\"");
    QTest::newRow("LF inside") << u"a\nb"_qs << QByteArray("\"a\nb\"");
    QTest::newRow("CR inside") << u"a\rb"_qs << QByteArray("\"a\rb\"");
    // RFC 4180 quotes for a comma, a quote and a line break; a semicolon is quoted too, so that
    // a program that splits at semicolons keeps the cell whole.
    QTest::newRow("TAB inside") << u"a\tb"_qs << QByteArray("a\tb");
    QTest::newRow("semicolon") << u"a;b"_qs << QByteArray("\"a;b\"");
    // As the text form writes the field: blanks and control characters around it go.
    QTest::newRow("blanks and controls around") << u" \t1,5\r\n\u0001 "_qs << QByteArray("\"1,5\"");
    QTest::newRow("non-ASCII in UTF-8") << u"\u00B5A \u00B0C \u03A9"_qs
                                        << QByteArray("\xC2\xB5"
                                                      "A \xC2\xB0"
                                                      "C \xCE\xA9");
    QTest::newRow("Arabic decimal separator") << u"1\u066B5"_qs
                                              << QByteArray("1\xD9\xAB"
                                                            "5");
    // A character outside the 16-bit range is written as one four-byte UTF-8 sequence, not as two
    // halves.
    QTest::newRow("character beyond 16 bits") << u"\U0001D11E"_qs << QByteArray("\xF0\x9D\x84\x9E");
    // A half of a surrogate pair has no UTF-8 form: U+FFFD, as in the XML packet.
    QTest::newRow("lone surrogate") << (u"a"_qs + QChar(0xD800) + u"b"_qs)
                                    << QByteArray("a\xEF\xBF\xBD"
                                                  "b");
}

// One row with the text in the fields written as they are (Time and AUTO): the exact bytes of
// the CSV file.
void TestDataFiles::csvFields()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, field);
    ReadingTable t;
    // Only Time and AUTO hold the text; No is empty, and the Nval of 5 is not written, since the
    // CSV has no Nval column.
    t.append(makeRow(std::nullopt, text, {}, {}, {}, {}, text, 5));
    const QString file = path(u"fields.csv"_qs);
    QVERIFY(TableFiles::save(t, file));
    QCOMPARE(readFile(file),
             "\xEF\xBB\xBFNo,Time,DC/AC,Value,Unit,Range,AUTO,Value (SI)\r\n," + field + ",,,,,"
                 + field + ",\r\n");
}

// A byte-order mark, the text form's header names and the value in its base unit, CR LF after
// every line; numbers with "." as the decimal point whatever the separator they were recorded
// with, units and ranges with their symbols. An empty table gives the header alone.
void TestDataFiles::csvFileOfATable()
{
    ReadingTable t = sampleTable();
    // A negative No and a decimal comma: "0,5" is written as "0.5", both in Value and in Value
    // (SI).
    t.append(makeRow(-12, u"12:00:04"_qs, u"DCV"_qs, u"0,5"_qs, u"V"_qs, u"4 V"_qs, u"Auto"_qs,
                     std::nullopt));
    // "K *" is written with the unit symbol, and Value (SI) is scaled to the base unit: 39.99
    // times 1000 gives 39990.
    t.append(makeRow(7, u"12:00:05"_qs, u"OHM"_qs, u"39,99"_qs, u"K *"_qs, u"40 k *"_qs, u"Auto"_qs,
                     3999));
    // The overload text "0,@" is written as "0.L", has no number, so Value (SI) is left empty, and
    // the range "4M *" gains a blank before its unit.
    t.append(
        makeRow(8, u"12:00:06"_qs, u"OHM"_qs, u"0,@"_qs, u"M *"_qs, u"4M *"_qs, u"Auto"_qs, 4001));
    // The function ")" is written as DIODE and the unit "v" as V, while the range "4v" is kept as
    // recorded.
    t.append(makeRow(9, u"12:00:07"_qs, u")"_qs, u"0,512"_qs, u"v"_qs, u"4v"_qs, {}, 512));
    // A row with every field empty becomes seven commas and nothing else.
    t.append(makeRow(std::nullopt, {}, {}, {}, {}, {}, {}, std::nullopt));
    QString error;
    // The mV row shows the scaling down as well: -0.567 mV gives -0.000567 in Value (SI).
    QVERIFY2(TableFiles::saveCsv(t, path(u"rows.csv"_qs), &error), qPrintable(error));
    QCOMPARE(readFile(path(u"rows.csv"_qs)),
             QByteArray("\xEF\xBB\xBFNo,Time,DC/AC,Value,Unit,Range,AUTO,Value (SI)\r\n"
                        "1,12:00:01,DCV,1.234,V,4 V,Auto,1.234\r\n"
                        "2,12:00:02,ACV,-0.567,mV,400 mV,Manu,-0.000567\r\n"
                        "3,12:00:03,TEMP,21.5,\xC2\xB0"
                        "C,,Auto,21.5\r\n"
                        "-12,12:00:04,DCV,0.5,V,4 V,Auto,0.5\r\n"
                        "7,12:00:05,OHM,39.99,k\xCE\xA9,40 k\xCE\xA9,Auto,39990\r\n"
                        "8,12:00:06,OHM,0.L,M\xCE\xA9,4 M\xCE\xA9,Auto,\r\n"
                        "9,12:00:07,DIODE,0.512,V,4v,,0.512\r\n"
                        ",,,,,,,\r\n"));

    QVERIFY(TableFiles::saveCsv(ReadingTable(), path(u"empty.csv"_qs)));
    QCOMPARE(readFile(path(u"empty.csv"_qs)),
             QByteArray("\xEF\xBB\xBFNo,Time,DC/AC,Value,Unit,Range,AUTO,Value (SI)\r\n"));

    // Through the writer of the other forms: a disk that fills up leaves the earlier file.
    const QByteArray earlier = readFile(path(u"rows.csv"_qs));
    // 20000 rows take well over the 64 KiB the limit allows, so the write cannot finish.
    ReadingTable large;
    for (int n = 0; n < 20000; ++n)
        large.append(makeRow(n, u"12:00:00"_qs, u"DCV"_qs, QString::number(n), u"V"_qs, u"4 V"_qs,
                             u"Auto"_qs, n));
    {
        // Held only inside the braces, so the later saves and reads in other tests run without it.
        const FileSizeLimit limit(64 * 1024);
        // save chooses CSV from the ".csv" name, so this goes through the same path as the other
        // forms' saves.
        QVERIFY(!TableFiles::save(large, path(u"rows.csv"_qs), &error));
    }
    // The error names the file the save was meant for.
    QVERIFY2(error.contains(path(u"rows.csv"_qs)), qPrintable(error));
    QCOMPARE(readFile(path(u"rows.csv"_qs)), earlier);
    // Only the two files remain: a failed save leaves no partial or temporary file beside the
    // earlier one.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files),
             QStringList({u"empty.csv"_qs, u"rows.csv"_qs}));
}

// Rows as the window records them where the decimal separator is a comma, one of every
// function, range and unit the meter sends: written to CSV and read back with the same
// separator, the same rows (Nval, the display count, is not in the file).
void TestDataFiles::csvReadsBack()
{
    ReadingTable recorded;
    qint32 no = 1;
    const QString hex = u"0123456789"_qs;
    for (int function = 0; function <= 8; ++function) {
        for (QChar sub : u"0123"_qs) {
            for (QChar range : hex) {
                // Negative, overload and open input in turn, and a plain reading.
                for (const char16_t *flags : {u"000", u"400", u"100", u"001"}) {
                    Reading r;
                    // Builds a frame from a function digit, a sub digit, a range digit (repeated
                    // later), fixed digits and a three-character flag group, covering every
                    // combination the loops visit.
                    const QString frame = u"A"_qs + QChar(u'0' + function) + sub + range
                        + u"0123"_qs + range + QString::fromUtf16(flags) + u"D"_qs;
                    // Only frames that decodeFrame accepts and that give a function text are
                    // recorded; the comma passed in makes decimal value texts carry a comma, as a
                    // window in such a country would record them.
                    if (FrameDecoder::decodeFrame(r, frame, u","_qs) || r.functionText.isEmpty())
                        continue;
                    // Nval stays empty, since the CSV has no Nval, so whole Rows can be compared
                    // after reading back.
                    recorded.append(makeRow(no, u"23:59:59"_qs, r.functionText, r.valueText,
                                            r.unitText, r.recordedRange(), r.autoText,
                                            std::nullopt));
                    ++no;
                }
            }
        }
    }
    // Guards the loop: if the decoder rejected almost every frame, the round trip below would
    // prove little.
    QVERIFY(recorded.rowCount() > 300);
    const QString file = path(u"rows.csv"_qs);
    QString error;
    QVERIFY2(TableFiles::saveCsv(recorded, file, &error), qPrintable(error));
    const QByteArray bytes = readFile(file);
    // Decimal commas are written as points, so no cell needs quoting.
    QVERIFY(!bytes.contains("\"")); // every cell plain: numbers as numbers
    ReadingTable loaded;
    // readCsv with "," as the separator turns the points back into commas, giving the very texts
    // that were recorded.
    QVERIFY2(TableFiles::readCsv(loaded, bytes, &error, u","_qs), qPrintable(error));
    QCOMPARE(rowsOf(loaded), rowsOf(recorded));

    // Loading appends, as the text form does, and the locale's separator is the default.
    ReadingTable appended = sampleTable();
    // load reads the file with the default separator, which the test takes to be the point, so the
    // values keep ".".
    QVERIFY2(TableFiles::load(appended, file, &error), qPrintable(error));
    QCOMPARE(appended.rowCount(), 3 + recorded.rowCount());
    // Row 3 is the first appended one, after the three rows of sampleTable.
    QCOMPARE(appended.text(3, ReadingTable::Value),
             loaded.text(0, ReadingTable::Value).replace(u',', u'.'));
}

void TestDataFiles::csvAsSpreadsheetsSaveIt_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The fields No through AUTO of each loaded row; Value (SI) is never read back.
    QTest::addColumn<QStringList>("rows"); // No|Time|DC/AC|Value|Unit|Range|AUTO as recorded

    const QStringList two {u"1|12:00:01|OHM|39.99|K *|40 k *|Auto"_qs,
                           u"2|12:00:02|)|0.512|v|4v|"_qs};
    // What saveCsv itself writes loads back into the recorded texts: the unit symbol into "K *",
    // DIODE into ")" and V into "v" on that row.
    QTest::newRow("ours") << QByteArray("\xEF\xBB\xBFNo,Time,DC/AC,Value,Unit,Range,AUTO,Value "
                                        "(SI)\r\n1,12:00:01,OHM,39.99,k\xCE\xA9,40 k\xCE\xA9,Auto,"
                                        "39990\r\n2,12:00:02,DIODE,0.512,V,4v,,0.512\r\n")
                          << two;
    // Semicolons as separators, decimal commas, bare LF, no byte-order mark and a trailing empty
    // line all load into the same two rows, with the commas turned into points.
    QTest::newRow("semicolons, decimal commas, LF, no mark")
        << QByteArray("No;Time;DC/AC;Value;Unit;Range;AUTO;Value (SI)\n1;12:00:01;OHM;39,99;"
                      "k\xCE\xA9;40 k\xCE\xA9;Auto;39990\n2;12:00:02;DIODE;0,512;V;4v;;0,512\n\n")
        << two;
    // Columns are found by name, in any order, quoted or not, and in any case ("auto"); the
    // unknown "Note" column is skipped, the missing Value (SI) does not matter, and a short last
    // row leaves AUTO empty.
    QTest::newRow("columns moved, quoted, one left out, one added") << QByteArray(
        "\"Value\",\"No\",Note,Time,DC/AC,Unit,Range,auto\r\n\"39.99\",1,\"a, b\","
        "12:00:01,OHM,k\xCE\xA9,40 k\xCE\xA9,Auto\r\n0.512,2,,12:00:02,DIODE,V,4v\r\n")
                                                                    << two;
    // Bytes that are not UTF-8 are still read, and the unit with function TMP loads as the
    // recorded text "#".
    QTest::newRow("Latin-1") << QByteArray("No,Time,DC/AC,Value,Unit,Range,AUTO\n"
                                           "1,12:00:01,TMP,21.5,\xB0"
                                           "C,,\n")
                             << QStringList {u"1|12:00:01|TMP|21.5|#||"_qs};
    // A tab-separated file under a ".csv" name is read as the text form, so its decimal comma is
    // kept as written.
    QTest::newRow("text form under a .csv name")
        << QByteArray("No\tTime\tDC/AC\tValue\tUnit\tRange\tAUTO\r\n1\t12:00:01\tOHM\t39,99\tK "
                      "*\t40 k *\tAuto\r\n")
        << QStringList {u"1|12:00:01|OHM|39,99|K *|40 k *|Auto"_qs};
}

// CSV as a spreadsheet saves it again, in countries of decimal points or commas: read back into
// the texts the window records (the decimal separator here is ".").
void TestDataFiles::csvAsSpreadsheetsSaveIt()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);
    const QString file = path(u"sheet.csv"_qs);
    // Written as raw bytes, so the file is exactly what a spreadsheet might have saved.
    QVERIFY(writeFile(file, bytes));
    ReadingTable loaded;
    QString error;
    QVERIFY2(TableFiles::load(loaded, file, &error), qPrintable(error));
    QStringList texts;
    for (qsizetype i = 0; i < loaded.rowCount(); ++i) {
        QStringList fields;
        // From No to Auto only, matching the expected strings, which leave Nval out.
        for (int f = ReadingTable::No; f <= ReadingTable::Auto; ++f)
            fields << loaded.text(i, ReadingTable::Field(f));
        texts << fields.join(u'|');
    }
    QCOMPARE(texts, rows);
}

void TestDataFiles::csvLoadFailures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("rowsKept");

    const QByteArray head = "No,Time,DC/AC,Value,Unit,Range,AUTO\r\n1,12:00:01,DCV,1.5,V,4 V,\r\n";
    QTest::newRow("empty") << QByteArray() << u"The file is empty"_qs << 0;
    // A file holding only the byte-order mark and a line end counts as empty, like one with no
    // bytes at all.
    QTest::newRow("blank") << QByteArray("\xEF\xBB\xBF\r\n") << u"The file is empty"_qs << 0;
    QTest::newRow("no column of ours")
        << QByteArray("a,b\r\n1,2\r\n") << u"Line 1: the first line names none"_qs << 0;
    QTest::newRow("number that is none") << head + "x1,12:00:02,DCV,1.5,V,4 V,\r\n"
                                         << u"Line 3: 'x1' is not a whole number"_qs << 1;
    QTest::newRow("quote not closed") << head + "2,\"12:00:02,DCV\r\n3,4\r\n"
                                      << u"Line 3: a quoted cell is not closed"_qs << 1;
}

// A file that cannot be read says why and where; the rows before the bad line stay.
void TestDataFiles::csvLoadFailures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QFETCH(int, rowsKept);
    const QString file = path(u"bad.csv"_qs);
    QVERIFY(writeFile(file, bytes));
    ReadingTable loaded;
    QString error;
    QVERIFY(!TableFiles::load(loaded, file, &error));
    // Only the start of the message is fixed; the loader may add more after it.
    QVERIFY2(error.startsWith(reason), qPrintable(error));
    // As with the text form, rows read before the bad line stay in the table.
    QCOMPARE(loaded.rowCount(), rowsKept);
}

void TestDataFiles::csvExtensionRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("csv");
    QTest::newRow(".csv") << u"rows.csv"_qs << true;
    QTest::newRow("only .csv") << u".csv"_qs << true;
    QTest::newRow("two dots") << u"rows.old.csv"_qs << true;
    // Case-sensitive, as the XML rule is: ".CSV" and ".Csv" take the text form.
    QTest::newRow(".CSV") << u"rows.CSV"_qs << false;
    QTest::newRow(".Csv") << u"rows.Csv"_qs << false;
    // Only the last suffix counts, so ".csv.txt" and ".csvx" are not CSV.
    QTest::newRow(".csv.txt") << u"rows.csv.txt"_qs << false;
    QTest::newRow(".csvx") << u"rows.csvx"_qs << false;
    QTest::newRow("dot in the folder") << u"dir.csv/file"_qs << false;
}

// Exactly ".csv" saves and loads CSV; the XML and text names keep their forms (extensionRule).
// A text file under a ".csv" name, as an earlier save made it, still loads.
void TestDataFiles::csvExtensionRule()
{
    QFETCH(QString, name);
    QFETCH(bool, csv);
    const QString file = path(name);
    QCOMPARE(TableFiles::isCsvName(file), csv);
    // No name here is an XML name, so each file is either CSV or text.
    QVERIFY(!TableFiles::isXmlName(file));
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    QVERIFY(TableFiles::save(sampleTable(), file));
    // A CSV file begins with the byte-order mark and its header; a text file begins with the
    // tab-separated header.
    QCOMPARE(readFile(file).startsWith("\xEF\xBB\xBFNo,Time,DC/AC,"), csv);
    QCOMPARE(readFile(file).startsWith(header), !csv);
    ReadingTable loaded;
    QVERIFY(TableFiles::load(loaded, file));
    QCOMPARE(loaded.rowCount(), 3);

    // Overwrites the same name with the text form, whatever the name says, and load must still
    // read all three rows.
    QVERIFY(TableFiles::saveText(sampleTable(), file));
    ReadingTable text;
    QVERIFY(TableFiles::load(text, file));
    QCOMPARE(text.rowCount(), 3);
}

void TestDataFiles::xmlRoundTrip()
{
    ReadingTable saved = sampleTable();
    // Characters that XML must escape, a tab and CR LF in values, a micro sign and an empty Nval
    // all have to survive the packet.
    saved.append(makeRow(4, u"12:00:04"_qs, u"A&B<C>\"D'"_qs, u"tab\there"_qs, u"\u00B5V"_qs,
                         u"line\r\nend"_qs, u"&amp;"_qs, std::nullopt));
    // A default row with every field empty writes a ROW with no attributes and must load back as
    // one.
    saved.append({});
    // The smallest and largest 32-bit numbers in No and Nval, and a 23-character value.
    saved.append(
        makeRow(-2147483647 - 1, {}, {}, u"12345678901234567890xyz"_qs, {}, {}, {}, 2147483647));
    QString error;
    QVERIFY2(TableFiles::saveXml(saved, path(u"rows.xml"_qs), &error), qPrintable(error));

    // Unlike the text form, loading XML replaces the table: the three sample rows must be gone
    // afterwards.
    ReadingTable loaded = sampleTable(); // loading replaces what was there
    QVERIFY(TableFiles::loadXml(loaded, path(u"rows.xml"_qs), &error));
    QCOMPARE(rowsOf(loaded), rowsOf(saved));
    // The long value is only 20 characters here even though the saved rows compare equal, so the
    // table itself keeps the first 20 characters when a row is appended.
    QCOMPARE(loaded.text(5, ReadingTable::Value), u"12345678901234567890"_qs);
}

void TestDataFiles::xmlBytesAreExact()
{
    ReadingTable t;
    t.append(
        makeRow(1, u"12:00:01"_qs, u"DCV"_qs, u"1.234"_qs, u"V"_qs, u"4 V"_qs, u"Auto"_qs, 1234));
    // Empty texts and an empty No are left out as attributes, while an Nval of 0 is written;
    // quote, less-than, ampersand and greater-than are written as entities.
    t.append(makeRow(std::nullopt, {}, u"a\"b"_qs, u"<&>"_qs, {}, {}, {}, 0));
    QVERIFY(TableFiles::saveXml(t, path(u"shape.xml"_qs)));
    // CR LF after the declaration, after the opening ROWDATA, after each ROW and at the end, with
    // no line break inside the metadata.
    const QByteArray expected = "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n"
                                "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        + allFields
        + "</FIELDS><PARAMS/></METADATA><ROWDATA>\r\n"
          "<ROW No=\"1\" Time=\"12:00:01\" DC/AC=\"DCV\" Value=\"1.234\" Unit=\"V\" Range=\"4 V\" "
          "Auto=\"Auto\" Nval=\"1234\"/>\r\n"
          "<ROW DC/AC=\"a&quot;b\" Value=\"&lt;&amp;&gt;\" Nval=\"0\"/>\r\n"
          "</ROWDATA></DATAPACKET>\r\n";
    QCOMPARE(readFile(path(u"shape.xml"_qs)), expected);
}

void TestDataFiles::otherWritersPacketsLoad_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("DC/AC") << u"packet-other-writer.xml"_qs;
    QTest::newRow("DC_x002F_AC") << u"packet-other-writer-encoded-names.xml"_qs;
}

void TestDataFiles::otherWritersPacketsLoad()
{
    QFETCH(QString, fixture);
    ReadingTable t;
    QString error;
    // FIXTURE_DIR comes from the build; the two fixtures name the DC/AC column as it stands and in
    // its escaped _x002F_ form.
    QVERIFY2(TableFiles::loadXml(t, QStringLiteral(FIXTURE_DIR "/") + fixture, &error),
             qPrintable(error));
    // Both fixtures load to the same rows, so the escaped attribute name maps to DC/AC; the value
    // "open" is kept as plain text.
    QCOMPARE(joinedRows(t),
             (QStringList {u"1|12:00:01|DCV|1.234|V|4 V|Auto|1234"_qs,
                           u"2|12:00:02|A&B<C>\"D'|-0@|K *|40 k *|Manu|-4001"_qs,
                           u"3|12:00:03||open|#|||0"_qs}));
}

void TestDataFiles::tolerantPackets_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("rows");
    // Only the attributes the ROW carries are filled; Unit, Range and Auto stay empty.
    const QStringList one {u"1|t|DCV|v||||5"_qs};
    const QByteArray row = "<ROW No=\"1\" Time=\"t\" DC/AC=\"DCV\" Value=\"v\" Nval=\"5\"/>";
    QTest::newRow("plain") << packet(allFields, row) << one;
    // No declaration, line breaks and tabs between attributes, single quotes, blanks around "="
    // and attributes in any order are all accepted.
    QTest::newRow("no declaration, white space inside tags")
        << QByteArray("<DATAPACKET>\n <METADATA >\n  <FIELDS>" + allFields
                      + "</FIELDS>\n </METADATA>\n <ROWDATA>\n  <ROW\n   Nval = '5'\tNo='1' "
                        "DC/AC='DCV' Value='v' Time='t' />\n </ROWDATA>\n</DATAPACKET >")
        << one;
    QTest::newRow("utf-8 declaration, byte order mark, comments")
        << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- saved -->"
                      "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                      + allFields + "</FIELDS></METADATA><ROWDATA><!-- rows -->" + row
                      + "<?pi x?></ROWDATA></DATAPACKET><!-- end -->")
        << one;
    // Field and attribute names match in any case and after their _xHHHH_ escapes are decoded;
    // Time is not listed, so it stays empty.
    QTest::newRow("field names in other case and escaped")
        << packet("<FIELD attrname=\"NO\" fieldtype=\"i4\"/><FIELD attrname=\"dc_x002f_ac\"/>"
                  "<FIELD attrname=\"value\"/><FIELD attrname=\"N_x0076_al\" fieldtype=\"i4\"/>",
                  "<ROW NO=\"1\" dc_x002f_ac=\"DCV\" value=\"v\" N_x0076_al=\"5\"/>")
        << QStringList {u"1||DCV|v||||5"_qs};
    // Unknown attributes, PARAM children, a field named Other, its values and an explicit ROW end
    // tag are passed over.
    QTest::newRow("extra attributes, PARAM children, end tags")
        << QByteArray("<DATAPACKET><METADATA><FIELDS>"
                      "<FIELD attrname=\"No\" fieldname=\"No\" fieldtype=\"i4\"><PARAM a=\"b\"/>"
                      "</FIELD><FIELD width=\"20\" attrname=\"Time\" fieldtype=\"string\"/>"
                      "<FIELD attrname=\"Other\" fieldtype=\"string\"/></FIELDS>"
                      "<PARAMS CHANGE_LOG=\"1 0 4\"><X><Y/></X></PARAMS></METADATA><ROWDATA>"
                      "<ROW RowState=\"4\" Other=\"o\" Time=\"t\" No=\"1\"></ROW>"
                      "</ROWDATA></DATAPACKET>")
        << QStringList {u"1|t||||||"_qs};
    // A column not in FIELDS stays empty in every row, and a ROW without its Value gives an empty
    // Value.
    QTest::newRow("fields not listed stay empty")
        << packet("<FIELD attrname=\"No\" fieldtype=\"i4\"/><FIELD attrname=\"Value\"/>",
                  "<ROW No=\"1\" Value=\"v\"/><ROW No=\"2\"/>")
        << QStringList {u"1|||v||||"_qs, u"2|||||||"_qs};
    // Character and entity references are decoded; a raw tab, CR LF or LF in an attribute becomes
    // a blank each, as XML attribute normalization requires, while &#9; keeps a real tab.
    QTest::newRow("references and white space in values")
        << packet(allFields,
                  "<ROW Value=\"&#65;&#x42;&apos;&#xB5;\" Unit=\"a\tb\r\nc\" Range=\"&#9;\"/>")
        << QStringList {u"|||AB'\u00B5|a b c|\t||"_qs};
    // The 20-character limit counts characters, not UTF-8 bytes.
    QTest::newRow("texts cut at 20, UTF-8")
        << packet(allFields, "<ROW Value=\"123456789012345678901234\" Unit=\"\xCE\xA9\"/>")
        << QStringList {u"|||12345678901234567890|\u03A9|||"_qs};
    // An empty i4 attribute loads as an empty number, not as an error.
    QTest::newRow("empty number attribute")
        << packet(allFields, "<ROW No=\"\" Nval=\"-3\"/>") << QStringList {u"|||||||-3"_qs};
    // A packet with no rows still succeeds, and since loading replaces, the table ends empty.
    QTest::newRow("no rows") << QByteArray("<DATAPACKET><METADATA><FIELDS>" + allFields
                                           + "</FIELDS></METADATA><ROWDATA/></DATAPACKET>")
                             << QStringList {};
}

void TestDataFiles::tolerantPackets()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, rows);
    QVERIFY(writeFile(path(u"packet.xml"_qs), content));
    // Starts from the sample rows, so the expected lists also prove the load replaced them.
    ReadingTable t = sampleTable();
    QString error;
    QVERIFY2(TableFiles::loadXml(t, path(u"packet.xml"_qs), &error), qPrintable(error));
    QCOMPARE(joinedRows(t), rows);
}

void TestDataFiles::xmlLoadFailures_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    // A valid packet with two rows, cut or changed below to make each case.
    const QByteArray good = packet(allFields, "<ROW No=\"1\" Value=\"v\"/><ROW No=\"2\"/>");
    QTest::newRow("truncated") << good.left(good.size() / 2) << true;
    QTest::newRow("truncated end tag") << good.left(good.size() - 5) << true;
    // Cut right after the opening quote and "v" of an attribute value, so the value never closes.
    QTest::newRow("truncated in a value") << good.left(good.indexOf("Value=\"v") + 8) << true;
    QTest::newRow("garbage") << QByteArray("\x01\x02garbage\xFF<<>>") << true;
    // The text form is not a packet, so loadXml must reject it rather than guess.
    QTest::newRow("text form") << QByteArray(header + "1\ta\r\n") << true;
    QTest::newRow("empty file") << QByteArray() << true;
    QTest::newRow("missing file") << QByteArray() << false;
    QTest::newRow("no DATAPACKET") << QByteArray("<?xml version=\"1.0\"?><OTHER/>") << true;
    QTest::newRow("no ROWDATA") << QByteArray(
        "<DATAPACKET><METADATA><FIELDS/></METADATA></DATAPACKET>")
                                << true;
    QTest::newRow("no METADATA") << QByteArray("<DATAPACKET><ROWDATA/></DATAPACKET>") << true;
    // FIELDS that name none of the table's columns fail even though ROWs follow.
    QTest::newRow("no field of this table")
        << packet("<FIELD attrname=\"Name\" fieldtype=\"string\"/><FIELD attrname=\"Size\"/>",
                  "<ROW Name=\"a\" Size=\"1\"/><ROW Name=\"b\"/>")
        << true;
    QTest::newRow("no fields, rows")
        << QByteArray("<DATAPACKET><METADATA><FIELDS/></METADATA><ROWDATA><ROW No=\"1\"/>"
                      "</ROWDATA></DATAPACKET>")
        << true;
    // Empty FIELDS fail even when there are no rows to lose.
    QTest::newRow("no fields, no rows")
        << QByteArray("<DATAPACKET><METADATA><FIELDS/></METADATA><ROWDATA/></DATAPACKET>") << true;
    QTest::newRow("bad i4") << packet(allFields, "<ROW No=\"1x\"/>") << true;
    // One past the largest 32-bit number fails instead of wrapping.
    QTest::newRow("i4 beyond 32 bits") << packet(allFields, "<ROW Nval=\"2147483648\"/>") << true;
    QTest::newRow("unknown element") << packet(allFields, "<ROW/><ITEM/>") << true;
    QTest::newRow("element inside a ROW") << packet(allFields, "<ROW><X/></ROW>") << true;
    QTest::newRow("unbalanced") << packet(allFields, "<ROW/></METADATA>") << true;
    QTest::newRow("text between elements") << packet(allFields, "<ROW/>text") << true;
    QTest::newRow("unknown entity") << packet(allFields, "<ROW Value=\"&nbsp;\"/>") << true;
    QTest::newRow("raw < in a value") << packet(allFields, "<ROW Value=\"a<b\"/>") << true;
    QTest::newRow("attribute without quotes") << packet(allFields, "<ROW No=1/>") << true;
    QTest::newRow("content after the packet") << QByteArray(good + "<DATAPACKET/>") << true;
    // Keeps the packet but swaps its declaration for one naming another encoding, which the loader
    // refuses.
    QTest::newRow("other encoding") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                                                  + good.mid(good.indexOf('\n')))
                                    << true;
}

void TestDataFiles::xmlLoadFailures()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    const QString file = path(u"bad.xml"_qs);
    if (exists)
        QVERIFY(writeFile(file, content));
    ReadingTable t = sampleTable();
    QString error;
    QVERIFY(!TableFiles::loadXml(t, file, &error));
    QVERIFY(!error.isEmpty());
    // A failed XML load changes nothing: the sample rows are all still there, unlike a failed text
    // load, which keeps the rows read before the bad line.
    QCOMPARE(rowsOf(t), rowsOf(sampleTable()));
}

void TestDataFiles::saveFailures_data()
{
    // The test prefixes relative names with the temporary folder and leaves absolute ones as they
    // are.
    QTest::addColumn<QString>("file"); // in the test's folder unless absolute
    QTest::addColumn<bool>("xml");
    // On Linux every write to /dev/full fails for lack of space, so the save fails while writing,
    // not while opening.
    QTest::newRow("text to a full disk") << u"/dev/full"_qs << false;
    QTest::newRow("XML to a full disk") << u"/dev/full"_qs << true;
    QTest::newRow("text into a missing folder") << u"missing/rows.txt"_qs << false;
    QTest::newRow("XML into a missing folder") << u"missing/rows.xml"_qs << true;
    // The body makes a directory named "folder", so this name cannot be written as a file.
    QTest::newRow("text onto a folder") << u"folder"_qs << false;
    QTest::newRow("XML onto a folder") << u"folder"_qs << true;
}

void TestDataFiles::saveFailures()
{
    QFETCH(QString, file);
    QFETCH(bool, xml);
    if (!file.startsWith(u'/'))
        file = path(file);
    // Made for every case, so the "onto a folder" cases hit a directory and the final check has a
    // folder to look into.
    QVERIFY(QDir().mkpath(path(u"folder"_qs)));
    QString error;
    const bool saved = xml ? TableFiles::saveXml(sampleTable(), file, &error)
                           : TableFiles::saveText(sampleTable(), file, &error);
    QVERIFY(!saved);
    // The error text names the path the save was given.
    QVERIFY2(error.contains(file), qPrintable(error));
    // Nothing is written into the directory standing where the file would go.
    QCOMPARE(QDir(path(u"folder"_qs)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList {});
}

void TestDataFiles::failedSaveKeepsTheEarlierFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("text") << u"rows.xls"_qs;
    QTest::newRow("XML") << u"rows.xml"_qs;
}

void TestDataFiles::failedSaveKeepsTheEarlierFile()
{
    QFETCH(QString, name);
    // A file that exists before the save, so the test can see whether it survives.
    const QByteArray earlier = "earlier contents\r\n";
    QVERIFY(writeFile(path(name), earlier));
    ReadingTable large;
    // About 20000 rows, far more than 64 KiB in either form, so the limit is reached part way
    // through.
    for (int n = 0; n < 20000; ++n)
        large.append(makeRow(n, u"12:00:00"_qs, u"DCV"_qs, QString::number(n), u"V"_qs, u"4 V"_qs,
                             u"Auto"_qs, n));
    QString error;
    {
        const FileSizeLimit limit(64 * 1024); // the disk fills up part way
        QVERIFY(!TableFiles::save(large, path(name), &error));
    }
    QVERIFY(!error.isEmpty());
    QCOMPARE(readFile(path(name)), earlier);
    // Only the earlier file remains: the partial output was removed, not left under another name.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList {name}); // nothing left over
    // The same save without the limit succeeds and replaces the earlier contents, and the file
    // loads back with all 20000 rows.
    QVERIFY(TableFiles::save(large, path(name)));
    ReadingTable loaded;
    QVERIFY(TableFiles::load(loaded, path(name)));
    QCOMPARE(loaded.rowCount(), 20000);
}

void TestDataFiles::readOnlyFolderKeepsTheEarlierFile()
{
    // Root ignores the folder's permissions, so the save would succeed and the test could not show
    // anything.
    if (geteuid() == 0)
        QSKIP("root writes into read-only folders");
    const QByteArray earlier = "earlier contents\r\n";
    QVERIFY(writeFile(path(u"rows.xls"_qs), earlier));
    // Without write permission no new file can be made in the folder, but the existing file can
    // still be read.
    QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner);
    QString error;
    const bool saved = TableFiles::save(sampleTable(), path(u"rows.xls"_qs), &error);
    // Restored before any check, so a failing QVERIFY does not leave a folder QTemporaryDir cannot
    // clean out.
    QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!saved);
    QVERIFY(error.contains(u"rows.xls"_qs));
    QCOMPARE(readFile(path(u"rows.xls"_qs)), earlier);
}

void TestDataFiles::savesFollowTheWriterRule_data()
{
    QTest::addColumn<QString>("name");
    // "FIFO" has a named pipe at the file's path; "link" has a symbolic link there pointing to a
    // file in another folder.
    QTest::addColumn<QString>("target"); // "FIFO" or "link" to a file in another folder
    QTest::newRow("text into a FIFO") << u"rows.xls"_qs << u"FIFO"_qs;
    QTest::newRow("XML into a FIFO") << u"rows.xml"_qs << u"FIFO"_qs;
    QTest::newRow("text through a link") << u"rows.xls"_qs << u"link"_qs;
    QTest::newRow("XML through a link") << u"rows.xml"_qs << u"link"_qs;
    QTest::newRow("CSV into a FIFO") << u"rows.csv"_qs << u"FIFO"_qs;
    QTest::newRow("CSV through a link") << u"rows.csv"_qs << u"link"_qs;
}

// A FIFO gets the file itself and stays a FIFO; a link stays a link and its file gets the rows.
void TestDataFiles::savesFollowTheWriterRule()
{
    QFETCH(QString, name);
    QFETCH(QString, target);
    ReadingTable rows; // more than a pipe holds at once
    for (int n = 0; n < 5000; ++n)
        rows.append(makeRow(n, u"12:00:00"_qs, u"DCV"_qs, QString::number(n), u"V"_qs, u"4 V"_qs,
                            u"Auto"_qs, n));
    QVERIFY(QDir().mkpath(path(u"plain"_qs)));
    // A save into a plain folder gives the bytes every other save of these rows must match.
    QVERIFY(TableFiles::save(rows, path(u"plain/"_qs + name)));
    const QByteArray expected = readFile(path(u"plain/"_qs + name));

    const QString file = path(name);
    QString error;
    if (target == u"FIFO"_qs) {
        // The reader is set up at the path before the save, and 5000 rows exceed what a pipe holds
        // at once, so the save can only finish while the reader drains it.
        FifoReader reader(file);
        QVERIFY(reader.isValid());
        QVERIFY2(TableFiles::save(rows, file, &error), qPrintable(error));
        // The reader got the same bytes as the plain file, and the path is still a FIFO
        // afterwards, so the save wrote into it rather than replacing it.
        QCOMPARE(reader.bytes(), expected);
        QCOMPARE(fileKind(file), u"FIFO"_qs);
        return;
    }
    QVERIFY(QDir().mkpath(path(u"real"_qs)));
    QVERIFY(writeFile(path(u"real/"_qs + name), "earlier contents\r\n"));
    // The link's target already holds earlier contents, which the save must replace.
    QVERIFY(QFile::link(path(u"real/"_qs + name), file));
    QVERIFY2(TableFiles::save(rows, file, &error), qPrintable(error));
    // The save went through the link: the path is still a link and its target got the new bytes.
    QCOMPARE(fileKind(file), u"link"_qs);
    QCOMPARE(readFile(path(u"real/"_qs + name)), expected);
    // Hidden files are listed too, so a temporary left beside the target, dot-named or not, would
    // show up.
    QCOMPARE(QDir(path(u"real"_qs)).entryList(QDir::Files | QDir::Hidden), QStringList {name});
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestDataFiles)
#include "tst_datafiles.moc"
