/*
 * Drives the recorder window's Open and Save buttons against files in a fresh temporary folder,
 * with the file dialogs and message boxes answered from queues the test fills beforehand. Each
 * test builds a Window helper, records rows through the recorder, queues the dialog answers, and
 * then clicks a button. It checks what the prompts log recorded, what the grid and table hold,
 * whether the recorder still reports unsaved rows, and the bytes written to disk. Answers must be
 * queued before the click that consumes them, because a dialog that finds its queue empty is
 * treated as cancelled.
 */
#include "recording/DataFiles.h"
#include "recording/ReadingRecorder.h"
#include "recording/TableFiles.h"
#include "support/FileBytes.h"
#include "support/Prompts.h"
#include "support/TestWindow.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// The Open and Save buttons of the real window, with the file dialogs answered by the test.
class TestDataFilesWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and each of its data rows, so every case gets an empty folder
    // of its own.
    void init();

    void saveWritesTheFileAndSaysSo();
    void saveOutcomes_data();
    void saveOutcomes();
    void cancelledDialogsChangeNothing();
    void dialogOptions();
    void saveAsCsvThroughTheDialog_data();
    void saveAsCsvThroughTheDialog();
    void openingACsvFileAddsItsRows();
    void openAppendsTextRowsToTheGrid();
    void openXmlReplacesTheRows();
    void openXmlAsksBeforeUnsavedRowsGo_data();
    void openXmlAsksBeforeUnsavedRowsGo();
    void failingLoadSaysSo();
    void saveAsksAboutTheCompletedName();
    void packetOfAnotherTableFails();
    void openXmlMakesTheFirstRowCurrent();

private:
    // Turns a bare file name into a path inside this case's temporary folder.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Replaced in init, so files from one case never reach the next.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// Both dialogs offer the same forms: CSV is read back as well as written.
const QString filter = u"Excel File(*.xls)|*.xls|XML(*.xml)|*.xml|Txt File(*.txt)|*.txt"
                       "|CSV File(*.csv)|*.csv"_qs;
// The save dialog is expected to offer exactly the same filter string as the open dialog.
const QString saveFilter = filter;

// Builds the real window and gives the tests short ways to reach its recorder, its grid and its
// two file buttons.
struct Window
{
    TestWindow t;
    ReadingRecorder &recorder() { return t.window->recorder(); }
    ReadingTable &table() { return recorder().table(); }
    QTableView *grid() { return t.find<QTableView>(u"DBGrid1"_qs); }
    // Reads the displayed text through the grid's model, so tests see what the user sees rather
    // than the table's raw fields.
    QString cell(int row, int column)
    {
        return grid()->model()->data(grid()->model()->index(row, column)).toString();
    }
    // Fills every shown column from n. For example, n = 2 gives No 2, time "10:00:02", value
    // "2.000" and nval 2000. The time pattern holds a single digit, so callers pass n below 10.
    void record(int n)
    {
        ReadingTable::Row r;
        r.no = n;
        r.time = u"10:00:0%1"_qs.arg(n);
        r.dcAc = u"DCV"_qs;
        r.value = QString::number(n) + u".000"_qs;
        r.unit = u"V"_qs;
        r.range = u"4 V"_qs;
        r.autoText = u"Auto"_qs;
        r.nval = n * 1000;
        recorder().appendTestRow(r);
    }
    // An empty answer queues nothing, so the save dialog finds no answer and is cancelled.
    void save(const QString &answer)
    {
        if (!answer.isEmpty())
            t.prompts.fileAnswers << answer;
        t.find<QToolButton>(u"saveas"_qs)->click();
    }
    // Works like save, but through the Open button, whose dialog draws on the same answer queue.
    void open(const QString &answer)
    {
        if (!answer.isEmpty())
            t.prompts.fileAnswers << answer;
        t.find<QToolButton>(u"OpenDataFiles"_qs)->click();
    }
};

} // namespace

void TestDataFilesWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Every later path depends on this folder existing.
    QVERIFY(m_dir->isValid());
}

void TestDataFilesWindow::saveWritesTheFileAndSaysSo()
{
    Window w;
    for (int n = 1; n <= 3; ++n)
        w.record(n);
    // Moves the current row away from the newest one, so the check after saving shows that the
    // save itself moves it back.
    w.grid()->setCurrentIndex(w.grid()->model()->index(0, 0));
    QVERIFY(w.recorder().hasUnsavedRows());
    const QString file = path(u"rows.xls"_qs);
    w.save(file);
    // Exactly one information message is expected, and it names the full path that was chosen.
    QCOMPARE(w.t.prompts.texts(u"information"_qs),
             QStringList {u"save table to specified file: "_qs + file + u" Scuss!"_qs});
    QVERIFY(!w.recorder().hasUnsavedRows());
    // Row 2 is the third and last recorded row.
    QCOMPARE(w.grid()->currentIndex().row(), 2); // back on the newest row

    ReadingTable loaded;
    // Reading the file back as text shows that an .xls name is written in the tab-separated text
    // form.
    QVERIFY(TableFiles::loadText(loaded, file));
    QCOMPARE(loaded.rowCount(), 3);
    QCOMPARE(loaded.text(2, ReadingTable::Value), u"3.000"_qs);
}

void TestDataFilesWindow::saveOutcomes_data()
{
    // Relative names are joined to the temporary folder in saveOutcomes; absolute ones are used as
    // they stand.
    QTest::addColumn<QString>("file"); // in the test's folder unless absolute
    QTest::addColumn<QString>("kind"); // of the message shown, "" for none
    QTest::addColumn<QString>("text"); // the message starts so
    QTest::addColumn<bool>("saved");
    // A text save that succeeds reports success with an information message.
    QTest::newRow("text") << u"rows.txt"_qs << u"information"_qs
                          << u"save table to specified file: "_qs << true;
    // Writes to /dev/full fail for lack of space, so the text save fails and reports it as an
    // information message.
    QTest::newRow("text fails") << u"/dev/full"_qs << u"information"_qs
                                << u"Could not save table to specified file: /dev/full"_qs << false;
    // A successful XML save shows no message, so the only prompt logged is the dialog itself.
    QTest::newRow("XML") << u"rows.xml"_qs << QString() << QString() << true;
    // The folder "missing" is never created, so the file cannot be opened. XML failures are
    // reported as an applicationError rather than an information message.
    QTest::newRow("XML fails") << u"missing/rows.xml"_qs << u"applicationError"_qs
                               << u"Could not save "_qs << false;
    // CSV failures use the same wording as the text form.
    QTest::newRow("CSV fails") << u"missing/rows.csv"_qs << u"information"_qs
                               << u"Could not save table to specified file: "_qs << false;
}

void TestDataFilesWindow::saveOutcomes()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(bool, saved);
    // A leading slash marks an absolute path such as /dev/full.
    if (!file.startsWith(u'/'))
        file = path(file);
    Window w;
    w.record(1);
    w.save(file);
    // Entry 0 is always the save dialog, so a message, when one is expected, is entry 1.
    QCOMPARE(w.t.prompts.shown.size(), kind.isEmpty() ? 1 : 2);
    if (!kind.isEmpty()) {
        QCOMPARE(w.t.prompts.shown[1].kind, kind);
        QVERIFY2(w.t.prompts.shown[1].text.startsWith(text), qPrintable(w.t.prompts.shown[1].text));
        // Every failure or success message must include the path, not just its opening words.
        QVERIFY(w.t.prompts.shown[1].text.contains(file));
    }
    // The unsaved flag clears only when the write succeeded.
    QCOMPARE(!w.recorder().hasUnsavedRows(), saved);
    if (saved) {
        ReadingTable loaded;
        // Loading back through the general loader confirms that the file holds the recorded value
        // whatever form it was written in.
        QVERIFY(TableFiles::load(loaded, file));
        QCOMPARE(loaded.row(0).value, u"1.000"_qs);
    }
}

void TestDataFilesWindow::cancelledDialogsChangeNothing()
{
    Window w;
    w.record(1);
    w.save({});
    w.open({});
    // Both cancelled dialogs are logged, but no message follows either of them.
    QCOMPARE(w.t.prompts.shown.size(), 2); // the two dialogs, no message
    QCOMPARE(w.table().rowCount(), 1);
    QVERIFY(w.recorder().hasUnsavedRows());
    // Cancelling must not leave any file behind in the folder.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList {});
}

void TestDataFilesWindow::dialogOptions()
{
    Window w;
    const QString first = path(u"first.txt"_qs);
    // The file only has to exist, so that choosing it gives the open dialog a name to remember.
    QVERIFY(writeFile(first, "No\r\n"));
    w.save(path(u"saved.xls"_qs));
    // The Record menu's Save opens the same save dialog, which is logged as the second entry and,
    // with no answer queued, is cancelled.
    w.t.find<QAction>(u"RecordSave1"_qs)->trigger(); // the Record menu's Save, cancelled
    w.open(first);
    w.open({});
    w.open(path(u"saved.xls"_qs));
    w.open({});

    const QList<FileDialogOptions> &d = w.t.prompts.fileDialogs;
    // Six dialogs in order: two saves, then four opens.
    QCOMPARE(d.size(), 6);
    for (const FileDialogOptions &save : {d[0], d[1]}) {
        QCOMPARE(save.filter, saveFilter);
        QCOMPARE(save.defaultExtension, u"xls"_qs);
        QVERIFY(save.confirmOverwrite);
        // Even after saved.xls was chosen in the first dialog, the second save dialog starts
        // without a name.
        QCOMPARE(save.fileName, QString()); // never the last name
    }
    QCOMPARE(w.t.prompts.texts(u"saveFile"_qs).size(), 2);
    QCOMPARE(w.t.prompts.texts(u"openFile"_qs).size(), 4);
    // The first open has no name to propose. The second and third propose first.txt, because the
    // cancel in between keeps it. The fourth proposes the saved.xls that the third open chose.
    const QStringList proposed {QString(), first, first, path(u"saved.xls"_qs)};
    for (int i = 0; i < 4; ++i) {
        const FileDialogOptions &open = d[2 + i];
        QCOMPARE(open.filter, filter);
        QCOMPARE(open.defaultExtension, QString());
        QCOMPARE(open.fileName, proposed[i]); // the last name chosen, kept over a cancel
    }
}

void TestDataFilesWindow::saveAsCsvThroughTheDialog_data()
{
    // Three presses of Down move from the first of the four filters to the CSV one at index 3.
    QTest::addColumn<int>("filterSteps"); // Down presses in the dialog's file type box
    QTest::addColumn<QString>("typed"); // the name typed into the dialog
    QTest::addColumn<QString>("saved"); // the file written
    QTest::addColumn<bool>("csv");
    // With the CSV filter selected, the extensionless "drive" becomes drive.csv.
    QTest::newRow("CSV selected, name without extension")
        << 3 << u"drive"_qs << u"drive.csv"_qs << true;
    QTest::newRow("CSV selected, .csv typed") << 3 << u"drive.csv"_qs << u"drive.csv"_qs << true;
    // The name typed decides the form; the filter only lends its extension.
    QTest::newRow("CSV selected, .txt typed") << 3 << u"drive.txt"_qs << u"drive.txt"_qs << false;
    // The first filter lends xls, so "drive" becomes drive.xls and is written as text.
    QTest::newRow("first filter, name without extension")
        << 0 << u"drive"_qs << u"drive.xls"_qs << false;
    // A typed .csv wins over the first filter, so the file is written as CSV.
    QTest::newRow("first filter, .csv typed") << 0 << u"drive.csv"_qs << u"drive.csv"_qs << true;
}

// The window's Save as a user meets it: its options in a real save dialog, a file type chosen
// and a name typed there, and the file that name stands for written by the window.
void TestDataFilesWindow::saveAsCsvThroughTheDialog()
{
    QFETCH(int, filterSteps);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QFETCH(bool, csv);

    Window w;
    w.record(1);
    w.record(2);
    // Nothing is queued, so the dialog is cancelled and only its logged options are used.
    w.save({}); // cancelled: only its options are wanted here
    const FileDialogOptions options = w.t.prompts.fileDialogs.last();

    QFileDialog dialog(nullptr, options.title, m_dir->path());
    // A non-native dialog has child widgets that findChild can reach by their object names.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QtPrompts::prepareSaveDialog(dialog, options);
    auto *types = dialog.findChild<QComboBox *>(u"fileTypeCombo"_qs);
    QVERIFY(types);
    // The four description and pattern pairs of the filter string become four entries in the file
    // type box.
    QCOMPARE(types->count(), 4);
    for (int i = 0; i < filterSteps; ++i)
        QTest::keyClick(types, Qt::Key_Down);
    QCOMPARE(types->currentIndex(), filterSteps);
    auto *name = dialog.findChild<QLineEdit *>(u"fileNameEdit"_qs);
    QVERIFY(name);
    name->clear();
    QTest::keyClicks(name, typed);
    // The dialog itself names that file, so its question before overwriting is about it.
    QCOMPARE(dialog.selectedFiles().value(0), path(saved));
    // Combines the selected file, the selected filter and the options the same way the window's
    // own prompt does.
    const QString chosen = QtPrompts::savedName(dialog.selectedFiles().value(0),
                                                dialog.selectedNameFilter(), options);
    QCOMPARE(chosen, path(saved));

    // Clearing the log leaves only the messages from the real save that follows.
    w.t.prompts.clear();
    w.save(chosen);
    QCOMPARE(w.t.prompts.texts(u"information"_qs),
             QStringList {u"save table to specified file: "_qs + chosen + u" Scuss!"_qs});
    QVERIFY(!w.recorder().hasUnsavedRows());
    // Exactly one file is in the folder, so the name the dialog produced is the one the window
    // wrote.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList {saved});
    const QByteArray bytes = readFile(chosen);
    if (csv) {
        // The CSV form adds an eighth column. Rows recorded with nval 1000 and 2000 show 1 and 2
        // in it.
        QCOMPARE(bytes,
                 QByteArray("\xEF\xBB\xBFNo,Time,DC/AC,Value,Unit,Range,AUTO,Value (SI)\r\n"
                            "1,10:00:01,DCV,1.000,V,4 V,Auto,1\r\n"
                            "2,10:00:02,DCV,2.000,V,4 V,Auto,2\r\n"));
    } else {
        // The text form has seven tab-separated columns and no SI column.
        QVERIFY(bytes.startsWith("No\tTime\tDC/AC\tValue\tUnit\tRange\tAUTO\r\n"));
    }
}

// A CSV file saved from the table adds its rows as a text file does: the same texts in the grid,
// no question, the rows recorded before it still unsaved.
void TestDataFilesWindow::openingACsvFileAddsItsRows()
{
    Window w;
    w.record(1);
    w.record(2);
    const QString file = path(u"rows.csv"_qs);
    w.save(file);
    QVERIFY(QFile::exists(file));
    // Row 3 is recorded after the save, so it is in no file and keeps the unsaved flag set after
    // the open.
    w.record(3);
    w.t.prompts.clear();
    w.open(file);
    QCOMPARE(w.t.prompts.texts(u"error"_qs), QStringList {});
    QCOMPARE(w.t.prompts.texts(u"question"_qs), QStringList {});
    QCOMPARE(w.t.prompts.fileDialogs.last().filter, filter);
    // Two recorded rows, one row recorded after the save, and the two rows read back from the file
    // make five.
    QCOMPARE(w.grid()->model()->rowCount(), 5);
    // Only the seven shared columns are compared, because the grid shows the text columns.
    for (int column = 0; column < 7; ++column) {
        QCOMPARE(w.cell(3, column), w.cell(0, column));
        QCOMPARE(w.cell(4, column), w.cell(1, column));
    }
    QCOMPARE(w.cell(2, 3), u"3.000"_qs);
    QVERIFY(w.recorder().hasUnsavedRows());
}

void TestDataFilesWindow::openAppendsTextRowsToTheGrid()
{
    Window w;
    w.record(1);
    w.record(2);
    // The counters are taken before the open, to show that loading rows does not advance them.
    const auto counters = w.t.window->state().counters;
    const QString file = path(u"more.txt"_qs);
    // The third line has an empty No field, which must load as an empty cell rather than fail.
    QVERIFY(writeFile(file,
                      "No\tTime\tDC/AC\tValue\tUnit\tRange\tAUTO\r\n"
                      "7\t11:00:00\tACV\t0.5\tV\t4 V\tManu\r\n"
                      "\t11:00:01\tACV\t0.6\tV\t4 V\tManu\r\n"));
    w.open(file);
    // No question is asked, because appending text rows loses nothing.
    QCOMPARE(w.t.prompts.shown.size(), 1); // the dialog only
    QCOMPARE(w.grid()->model()->rowCount(), 4);
    QCOMPARE(w.cell(2, 0), u"7"_qs);
    QCOMPARE(w.cell(3, 1), u"11:00:01"_qs);
    // The empty No field loads and shows as empty.
    QCOMPARE(w.cell(3, 0), QString());
    QCOMPARE(w.t.window->state().counters.RecordNo, counters.RecordNo);
    QCOMPARE(w.t.window->state().counters.RecordedCount, counters.RecordedCount);
    // The two recorded rows are still not in any file.
    QVERIFY(w.recorder().hasUnsavedRows());
}

void TestDataFilesWindow::openXmlReplacesTheRows()
{
    Window w;
    w.record(1);
    w.record(2);
    w.record(3);
    const auto counters = w.t.window->state().counters;
    ReadingTable packet;
    ReadingTable::Row r;
    r.no = 42;
    // The ampersand checks that a character needing escaping in XML comes back unchanged.
    r.value = u"A&B"_qs;
    packet.append(r);
    QVERIFY(TableFiles::saveXml(packet, path(u"one.xml"_qs)));
    w.t.prompts.questionAnswers << true; // the recorded rows may go
    w.open(path(u"one.xml"_qs));
    // The three recorded rows are unsaved, so the window asks before replacing them, and the
    // queued Yes lets it go ahead.
    QCOMPARE(w.t.prompts.texts(u"question"_qs), QStringList {DataFiles::replaceQuestion()});
    // The prompts log holds the open dialog and the question.
    QCOMPARE(w.t.prompts.shown.size(), 2);
    QCOMPARE(w.grid()->model()->rowCount(), 1);
    QCOMPARE(w.cell(0, 0), u"42"_qs);
    QCOMPARE(w.cell(0, 3), u"A&B"_qs);
    // Replacing the rows does not reset or advance the counters either.
    QCOMPARE(w.t.window->state().counters.RecordNo, counters.RecordNo);
    QCOMPARE(w.t.window->state().counters.RecordedCount, counters.RecordedCount);
    QVERIFY(!w.recorder().hasUnsavedRows()); // the table is the file's again
}

void TestDataFilesWindow::failingLoadSaysSo()
{
    Window w;
    w.record(1);
    const QString text = path(u"bad.txt"_qs);
    QVERIFY(writeFile(text, "header\r\n5\tkept\r\nbad\tline\r\n6\tnever\r\n"));
    const QString xml = path(u"bad.xml"_qs);
    // The packet is cut off after its first elements.
    QVERIFY(writeFile(xml, "<DATAPACKET><METADATA>"));
    w.open(text);
    // Queued after the text open, because the truncated packet asks about the unsaved rows before
    // it is read.
    w.t.prompts.questionAnswers << true;
    w.open(xml);
    // This file does not exist, so the error must name it.
    w.open(path(u"missing.xls"_qs));
    // Each says why.
    const QStringList errors = w.t.prompts.texts(u"error"_qs);
    QCOMPARE(errors.size(), 3);
    const QString failed = u"Failed to Load File!\n"_qs;
    // The empty reason matches any text, so for the truncated packet only the extra text after the
    // heading is checked.
    const QStringList reasons {u"Line 3: 'bad' is not a whole number"_qs, QString(),
                               u"missing.xls"_qs};
    for (int i = 0; i < 3; ++i) {
        QVERIFY2(errors[i].startsWith(failed), qPrintable(errors[i]));
        QVERIFY2(errors[i].size() > failed.size() && errors[i].contains(reasons[i]),
                 qPrintable(errors[i]));
    }
    // The rows before the bad text line stay and show; the bad packet changes nothing.
    QCOMPARE(w.grid()->model()->rowCount(), 2);
    // Column 1 is the time column, where the second field of the "5 kept" line lands.
    QCOMPARE(w.cell(1, 1), u"kept"_qs);
    QVERIFY(w.recorder().hasUnsavedRows());
}

// "rows" typed where rows.xls exists: the question comes for rows.xls, and No keeps the file.
void TestDataFilesWindow::saveAsksAboutTheCompletedName()
{
    Window w;
    w.record(1);
    const QString existing = path(u"rows.xls"_qs);
    // The content is checked later to prove that answering No left the file untouched.
    QVERIFY(writeFile(existing, "earlier"));
    w.t.prompts.questionAnswers << false;
    // No extension is typed, so the dialog's default extension completes the name to rows.xls
    // before the overwrite question.
    w.save(path(u"rows"_qs));
    QCOMPARE(w.t.prompts.texts(u"question"_qs),
             QStringList {u"rows.xls already exists.\nDo you want to replace it?"_qs});
    // After No the save dialog opens again. With no answer queued, it is cancelled there.
    QCOMPARE(w.t.prompts.texts(u"saveFile"_qs).size(), 2); // back to the dialog, cancelled there
    // The reopened dialog proposes the completed name.
    QCOMPARE(w.t.prompts.fileDialogs.last().fileName, existing);
    QCOMPARE(readFile(existing), QByteArray("earlier"));
    // Nothing is written under the bare name either.
    QVERIFY(!QFile::exists(path(u"rows"_qs)));
    QVERIFY(w.recorder().hasUnsavedRows());
    QCOMPARE(w.t.prompts.texts(u"information"_qs), QStringList {});

    w.t.prompts.clear();
    w.t.prompts.questionAnswers << true;
    w.save(path(u"rows"_qs));
    QCOMPARE(w.t.prompts.texts(u"information"_qs),
             QStringList {u"save table to specified file: "_qs + existing + u" Scuss!"_qs});
    // After Yes the earlier bytes are replaced by the text form's header.
    QVERIFY(readFile(existing).startsWith("No\tTime"));
    QVERIFY(!w.recorder().hasUnsavedRows());
}

// A well-formed packet none of whose fields is ours: "Failed to Load File!", and the table, its
// saved state and the counters stay as they were.
void TestDataFilesWindow::packetOfAnotherTableFails()
{
    Window w;
    w.record(1);
    w.record(2);
    const auto counters = w.t.window->state().counters;
    const QString file = path(u"other.xml"_qs);
    // The packet is well formed but holds only Name and Size fields, which match none of the
    // table's columns.
    QVERIFY(writeFile(file,
                      "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<DATAPACKET Version=\"2.0\">"
                      "<METADATA><FIELDS><FIELD attrname=\"Name\" fieldtype=\"string\" "
                      "WIDTH=\"20\"/><FIELD attrname=\"Size\" fieldtype=\"i4\"/></FIELDS>"
                      "<PARAMS/></METADATA><ROWDATA><ROW Name=\"a\" Size=\"1\"/>"
                      "<ROW Name=\"b\" Size=\"2\"/><ROW Name=\"c\" Size=\"3\"/></ROWDATA>"
                      "</DATAPACKET>\r\n"));
    w.t.prompts.questionAnswers << true; // the unsaved rows may go: the load fails all the same
    w.open(file);
    QCOMPARE(w.t.prompts.texts(u"error"_qs).size(), 1);
    QVERIFY(w.t.prompts.texts(u"error"_qs).front().startsWith(u"Failed to Load File!\n"_qs));
    // The load fails after the question was answered Yes, yet the two recorded rows remain in both
    // the table and the grid.
    QCOMPARE(w.table().rowCount(), 2);
    QCOMPARE(w.grid()->model()->rowCount(), 2);
    QCOMPARE(w.cell(1, 3), u"2.000"_qs);
    QVERIFY(w.recorder().hasUnsavedRows());
    QCOMPARE(w.t.window->state().counters.RecordNo, counters.RecordNo);
    QCOMPARE(w.t.window->state().counters.RecordedCount, counters.RecordedCount);
}

void TestDataFilesWindow::openXmlMakesTheFirstRowCurrent()
{
    Window w;
    // The window is shown and exposed so the grid has a real size and its scroll bar has a
    // meaningful position.
    w.t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.t.window.get()));
    ReadingTable packet;
    // Fifty rows are enough to need scrolling, so the position check at the end means something.
    for (int n = 1; n <= 50; ++n) {
        ReadingTable::Row r;
        r.no = n;
        r.value = QString::number(n);
        packet.append(r);
    }
    QVERIFY(TableFiles::saveXml(packet, path(u"fifty.xml"_qs)));
    w.record(1);
    w.record(2);
    // Each recorded row becomes current, so the last one, row 1, is current before the open.
    QCOMPARE(w.grid()->currentIndex().row(), 1);
    w.t.prompts.questionAnswers << true;
    w.open(path(u"fifty.xml"_qs));
    QCOMPARE(w.grid()->model()->rowCount(), 50);
    QCOMPARE(w.grid()->currentIndex().row(), 0);
    // The first row is both current and selected.
    QVERIFY(w.grid()->selectionModel()->isRowSelected(0, {}));
    QCOMPARE(w.grid()->verticalScrollBar()->value(), 0); // the first row in view
}

void TestDataFilesWindow::openXmlAsksBeforeUnsavedRowsGo_data()
{
    // "recorded" leaves two unsaved rows. "saved" writes them through the window. "loaded" reads
    // them back from a file. "empty" records nothing.
    QTest::addColumn<QString>("before"); // "recorded", "saved", "loaded", "empty"
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("replaced");

    // Answering No keeps the two unsaved rows and leaves the packet unread.
    QTest::newRow("unsaved rows, No") << u"recorded"_qs << u"p.xml"_qs << false << true << false;
    QTest::newRow("unsaved rows, Yes") << u"recorded"_qs << u"p.xml"_qs << true << true << true;
    // Once the rows are in a file, the packet replaces them without a question, so the queued
    // answer is never used.
    QTest::newRow("rows saved") << u"saved"_qs << u"p.xml"_qs << false << false << true;
    QTest::newRow("rows loaded from a file")
        << u"loaded"_qs << u"p.xml"_qs << false << false << true;
    QTest::newRow("empty table") << u"empty"_qs << u"p.xml"_qs << false << false << true;
    // A text file adds its rows: nothing is lost, nothing asked.
    QTest::newRow("text file beside unsaved rows")
        << u"recorded"_qs << u"p.txt"_qs << false << false << false;
}

// Opening a packet asks first while rows are not in any file, by the rule closing the window
// follows; No leaves the table as it was.
void TestDataFilesWindow::openXmlAsksBeforeUnsavedRowsGo()
{
    QFETCH(QString, before);
    QFETCH(QString, fileName);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, replaced);

    ReadingTable packet;
    ReadingTable::Row r;
    r.no = 42;
    r.value = u"9.999"_qs;
    packet.append(r);
    const QString file = path(fileName);
    // The one-row table is written under the case's file name, either as a packet or as text.
    QVERIFY(TableFiles::save(packet, file));

    Window w;
    if (before != u"empty") {
        w.record(1);
        w.record(2);
    }
    if (before == u"saved")
        w.save(path(u"kept.xml"_qs));
    if (before == u"loaded") {
        // Saved outside the window, then opened through it. The queued Yes answers the question
        // raised by the two recorded rows.
        QVERIFY(TableFiles::save(w.table(), path(u"kept.xml"_qs)));
        w.t.prompts.questionAnswers << true;
        w.open(path(u"kept.xml"_qs));
    }
    // Only freshly recorded rows count as unsaved, so "saved", "loaded" and "empty" start clean.
    QCOMPARE(w.recorder().hasUnsavedRows(), before == u"recorded");
    const QStringList rowsBefore = [&] {
        QStringList values;
        for (qsizetype i = 0; i < w.table().rowCount(); ++i)
            values << w.table().text(i, ReadingTable::Value);
        return values;
    }();
    w.t.prompts.clear();
    // Queued even for cases that expect no question, so the question assertion also catches an
    // unexpected one.
    w.t.prompts.questionAnswers << answer;

    w.open(file);
    QCOMPARE(w.t.prompts.texts(u"question"_qs),
             asked ? QStringList {DataFiles::replaceQuestion()} : QStringList {});
    QCOMPARE(w.t.prompts.texts(u"error"_qs), QStringList {});
    QStringList values;
    for (qsizetype i = 0; i < w.table().rowCount(); ++i)
        values << w.table().text(i, ReadingTable::Value);
    // A replaced table holds only the packet's row. A text file appends its row after the earlier
    // ones. A refused packet leaves them as they were.
    if (replaced)
        QCOMPARE(values, QStringList {u"9.999"_qs});
    else if (fileName.endsWith(u".txt"_qs))
        QCOMPARE(values, rowsBefore + QStringList {u"9.999"_qs});
    else
        QCOMPARE(values, rowsBefore);
    // The grid must show exactly the rows the table holds.
    QCOMPARE(w.grid()->model()->rowCount(), values.size());
    // A replaced table matches its file, so nothing is unsaved. Otherwise the recorded rows are
    // still in no file.
    QCOMPARE(w.recorder().hasUnsavedRows(), !replaced);
}

// Creates the application that the windows need and runs every private slot as a test.
QTEST_MAIN(TestDataFilesWindow)
#include "tst_datafiles_window.moc"
