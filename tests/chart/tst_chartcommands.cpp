/*
 * Tests that drive the chart toolbar in a shown window with mouse clicks, typed keys and triggered
 * actions. Each test function builds a Window, feeds meter frames through show() to add chart
 * points, then works the named buttons, edits and menu actions. The checks read the page label,
 * the ChartControl state, the prompts the TestWindow records, and the files a save leaves on disk.
 * Answers for file dialogs and questions are queued in t.prompts before the click that needs them.
 */
#include "app/MeterDisplay.h"
#include "chart/ChartCommands.h"
#include "chart/ChartControl.h"
#include "chart/ChartView.h"
#include "support/ClickLabel.h"
#include "support/FileTargets.h"
#include "support/TestWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// The chart toolbar through real clicks and keys in the real window.
class TestChartCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pagingOnAnEmptyChart();
    void pagingThroughClicks();
    void hiddenMenuReachesTheSameHandlers();
    void pageSizeAppliesOnceAfterTyping();
    void pageSizeRefusals_data();
    void pageSizeRefusals();
    void refusedPageSizeShowsTheSizeInForce();
    void fill();
    void enlargeAndRestore();
    void saveAsBitmap();
    void saveAsksAboutTheCompletedName_data();
    void saveAsksAboutTheCompletedName();
    void saveFailureIsReported();
    void saveFollowsTheWriterRule_data();
    void saveFollowsTheWriterRule();
    void readingsReachTheChart();
};

namespace {

// Wraps a TestWindow whose window is already shown and exposed, so clicks and grabs act on real
// geometry.
struct Window
{
    TestWindow t;
    Window()
    {
        t.window->show();
        // QVERIFY can return from a void constructor, so a window that never gets exposed fails
        // the test here and not at a later click.
        QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    }
    ChartControl &chart() { return t.window->chartControl(); }
    // The toolbar button Bt10 shows the current page number, so its text is the page being viewed.
    QString page() const { return t.find<QToolButton>(u"Bt10"_qs)->text(); }
    void click(const char16_t *name)
    {
        // A missing widget fails the test here rather than crashing in mouseClick.
        QWidget *w = t.find<QWidget>(QString::fromUtf16(name));
        QVERIFY(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    // Passes only when showFrame's result converts to false.
    void show(const QString &frame) { QVERIFY(!t.showFrame(frame)); }
    // The chart as it shows with its toolbar out of the way.
    QImage chartAlone()
    {
        QWidget *toolBar = t.find<QWidget>(u"ChartToolBar"_qs);
        toolBar->hide();
        const QImage alone = t.find<QWidget>(u"Chtshow"_qs)->grab().toImage();
        toolBar->show();
        return alone;
    }
};

} // namespace

void TestChartCommands::pagingOnAnEmptyChart()
{
    Window w;
    // With no points, every navigation button must leave the view on page 1.
    for (const char16_t *button : {u"BtFirst", u"BTPrevious", u"BtNext", u"BTlast"}) {
        w.click(button);
        QCOMPARE(w.page(), u"1"_qs);
    }
}

void TestChartCommands::pagingThroughClicks()
{
    Window w;
    for (int i = 0; i < 250; ++i)
        w.show(u"A00012340010D"_qs);
    // With no clicks the view follows the newest points, so it sits on the last page.
    QCOMPARE(w.page(), u"3"_qs); // 251 points in pages of 100
    w.click(u"BtFirst");
    QCOMPARE(w.page(), u"1"_qs);
    // Previous on the first page stays at 1 and does not wrap.
    w.click(u"BTPrevious");
    QCOMPARE(w.page(), u"1"_qs);
    w.click(u"BtNext");
    QCOMPARE(w.page(), u"2"_qs);
    // Browsing: new readings do not move the view.
    w.show(u"A00012340010D"_qs);
    QCOMPARE(w.page(), u"2"_qs);
    w.click(u"BTlast");
    QCOMPARE(w.page(), u"3"_qs);
    w.click(u"BTPrevious");
    QCOMPARE(w.page(), u"2"_qs);
}

void TestChartCommands::hiddenMenuReachesTheSameHandlers()
{
    Window w;
    for (int i = 0; i < 150; ++i)
        w.show(u"A00012340010D"_qs);
    // The hidden menu actions are triggered directly; 150 frames give two pages of 100, so Last
    // lands on 2.
    w.t.find<QAction>(u"First1"_qs)->trigger();
    QCOMPARE(w.page(), u"1"_qs);
    w.t.find<QAction>(u"Next1"_qs)->trigger();
    QCOMPARE(w.page(), u"2"_qs);
    w.t.find<QAction>(u"Previous1"_qs)->trigger();
    QCOMPARE(w.page(), u"1"_qs);
    w.t.find<QAction>(u"Last1"_qs)->trigger();
    QCOMPARE(w.page(), u"2"_qs);
}

void TestChartCommands::pageSizeAppliesOnceAfterTyping()
{
    Window w;
    for (int i = 0; i < 120; ++i)
        w.show(u"A00012340010D"_qs);
    auto *edit = w.t.find<QLineEdit>(u"Maxrecord"_qs);
    auto *timer = w.t.find<QTimer>(u"Timer2"_qs);
    // Typing "50" passes through "5", itself a valid size. Timer2 restarts on each key, so only
    // the final text is applied.
    edit->selectAll();
    QTest::keyClicks(edit, u"50"_qs);
    QCOMPARE(edit->text(), u"50"_qs);
    QVERIFY(timer->isActive());
    QCOMPARE(w.chart().PageSize(), 100); // not yet
    QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 5000);
    QCOMPARE(w.chart().PageSize(), 50);
    QCOMPARE(w.page(), u"3"_qs); // 121 points in pages of 50: the last page
    QVERIFY(w.t.prompts.shown.isEmpty());
}

void TestChartCommands::pageSizeRefusals_data()
{
    // Each row pairs the edit text with the error prompt it must raise; the zero row also names
    // the page size still in force.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QString() << u"'' is not a valid integer value"_qs;
    QTest::newRow("zero") << u"0"_qs
                          << u"A chart page holds at least 1 point; the page size stays 100."_qs;
}

void TestChartCommands::pageSizeRefusals()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    Window w;
    auto *edit = w.t.find<QLineEdit>(u"Maxrecord"_qs);
    // setText sets the whole text at once. The refusal must still come within 5 s, leave Timer2
    // stopped and keep the default size of 100.
    edit->setText(text);
    QTRY_COMPARE_WITH_TIMEOUT(w.t.prompts.texts(u"applicationError"_qs), QStringList {message},
                              5000);
    QVERIFY(!w.t.find<QTimer>(u"Timer2"_qs)->isActive());
    QCOMPARE(w.chart().PageSize(), 100);
}

void TestChartCommands::refusedPageSizeShowsTheSizeInForce()
{
    Window w;
    auto *edit = w.t.find<QLineEdit>(u"Maxrecord"_qs);
    auto *timer = w.t.find<QTimer>(u"Timer2"_qs);
    edit->selectAll();
    QTest::keyClicks(edit, u"50"_qs);
    QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 5000);
    QCOMPARE(w.chart().PageSize(), 50);

    edit->selectAll();
    // "00" is refused once its timer fires, and the edit is put back to "50", the size in force.
    QTest::keyClicks(edit, u"00"_qs);
    QTRY_COMPARE_WITH_TIMEOUT(w.t.prompts.texts(u"applicationError"_qs).size(), 1, 5000);
    QCOMPARE(edit->text(), u"50"_qs);
    QCOMPARE(w.chart().PageSize(), 50);
    QVERIFY(!timer->isActive());

    // The edit goes on taking sizes.
    edit->selectAll();
    QTest::keyClicks(edit, u"7"_qs);
    QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 5000);
    QCOMPARE(w.chart().PageSize(), 7);
    // A valid size after a refusal raises no further error prompt.
    QCOMPARE(w.t.prompts.texts(u"applicationError"_qs).size(), 1);
}

void TestChartCommands::fill()
{
    Window w;
    auto *box = w.t.find<QCheckBox>(u"BtFill"_qs);
    auto *item = w.t.find<QAction>(u"Fill1"_qs);
    // Fill is on by default. The check box and the menu item reach one handler that sets both
    // ticks and the chart.
    QVERIFY(w.chart().FillOn());
    box->click();
    QVERIFY(!w.chart().FillOn());
    item->trigger(); // the menu item ticks both again
    QVERIFY(box->isChecked());
    QVERIFY(item->isChecked());
    QVERIFY(w.chart().FillOn());
    item->trigger();
    QVERIFY(!box->isChecked());
    QVERIFY(!item->isChecked());
    QVERIFY(!w.chart().FillOn());
    // The Repeat box shares the handler: it re-applies the Fill state and changes nothing.
    w.t.find<QCheckBox>(u"RepeatSet"_qs)->click();
    QVERIFY(!w.chart().FillOn());
}

void TestChartCommands::enlargeAndRestore()
{
    Window w;
    QWidget *chart = w.t.find<QWidget>(u"Chtshow"_qs);
    QWidget *client = w.t.window->centralWidget();
    // TbFd enlarges the chart; TbSx is the button that brings it back.
    w.click(u"TbFd");
    QCOMPARE(chart->geometry(), ChartCommands::enlargedPlace());
    // The enlarged place must fit inside 809 by 532.
    QVERIFY(QRect(0, 0, 809, 532).contains(chart->geometry()));
    QVERIFY(!w.t.find<QWidget>(u"Panel1"_qs)->isVisible());
    QVERIFY(!w.t.find<QWidget>(u"GroupBox1"_qs)->isVisible());
    QVERIFY(w.t.find<QWidget>(u"TbSx"_qs)->isVisible());
    QVERIFY(!w.t.find<QWidget>(u"TbFd"_qs)->isVisible());
    // In front of the dial, the bar graph and the table, which stay where they were.
    for (const char16_t *name : {u"KD", u"PBar2", u"DBGrid1"}) {
        QWidget *other = w.t.find<QWidget>(QString::fromUtf16(name));
        QVERIFY(other->isVisible());
        QWidget *top = client->childAt(other->geometry().center());
        QVERIFY2(top == chart || chart->isAncestorOf(top), qPrintable(QString::fromUtf16(name)));
    }
    w.click(u"TbSx");
    // Restore puts the chart back at exactly its normal geometry, 373 by 353 at (432, 177).
    QCOMPARE(chart->geometry(), QRect(432, 177, 373, 353));
    QVERIFY(w.t.find<QWidget>(u"Panel1"_qs)->isVisible());
    QVERIFY(w.t.find<QWidget>(u"GroupBox1"_qs)->isVisible());
    QVERIFY(w.t.find<QWidget>(u"TbFd"_qs)->isVisible());
}

void TestChartCommands::saveAsBitmap()
{
    Window w;
    for (int i = 0; i < 30; ++i)
        w.show(u"A00012340010D"_qs);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"chart.bmp"_qs);

    // No file answer is queued, so the dialog is cancelled; only its filter text is recorded and
    // no file appears.
    w.click(u"BtSave"); // cancelled: nothing happens
    QCOMPARE(w.t.prompts.texts(u"savePicture"_qs), QStringList {u"Bitmaps (*.bmp)|*.bmp"_qs});
    QVERIFY(!QFile::exists(file));

    w.t.prompts.fileAnswers = {file};
    w.click(u"BtSave");
    QCOMPARE(w.t.prompts.fileDialogs.last().defaultExtension, u"bmp"_qs);
    QVERIFY(w.t.prompts.fileDialogs.last().confirmOverwrite);
    QCOMPARE(w.t.prompts.texts(u"information"_qs),
             QStringList {u"Graphic has saved on "_qs + file});
    QImageReader reader(file);
    QCOMPARE(reader.format(), QByteArray("bmp"));
    const QImage saved = reader.read();
    // The bitmap has the chart's own 373 by 353 size.
    QCOMPARE(saved.size(), QSize(373, 353));
    // The chart alone, without the toolbar laid over its top strip.
    QWidget *chart = w.t.find<QWidget>(u"Chtshow"_qs);
    QVERIFY(chart->isAncestorOf(w.t.find<QWidget>(u"ChartToolBar"_qs)));
    // A grab that includes the toolbar differs from the saved image, and the chart grabbed without
    // the toolbar matches it, so the save leaves the toolbar out.
    QVERIFY(saved != chart->grab().toImage().convertToFormat(saved.format()));
    QCOMPARE(saved, w.chartAlone().convertToFormat(saved.format()));
}

void TestChartCommands::saveAsksAboutTheCompletedName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("replace"); // the answer to the question, when it comes
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("written");
    // "chart" becomes chart.bmp, which exists, so the program asks itself. Typing "chart.bmp" lets
    // the dialog's overwrite check cover it, so the program does not ask. "other" becomes a new
    // file.
    QTest::newRow("existing name without extension, No") << u"chart"_qs << false << true << false;
    QTest::newRow("existing name without extension, Yes") << u"chart"_qs << true << true << true;
    QTest::newRow("existing name as the dialog asked about it")
        << u"chart.bmp"_qs << false << false << true;
    QTest::newRow("new name without extension") << u"other"_qs << false << false << true;
}

// The dialog hands back the name as typed; the picture is saved under the name with its
// extension, and an existing file of that name is replaced only after a Yes.
void TestChartCommands::saveAsksAboutTheCompletedName()
{
    QFETCH(QString, typed);
    QFETCH(bool, replace);
    QFETCH(bool, asked);
    QFETCH(bool, written);
    Window w;
    w.show(u"A00012340010D"_qs);
    QTemporaryDir dir;
    const QString existing = dir.filePath(u"chart.bmp"_qs);
    const QByteArray earlier = "earlier picture";
    {
        QFile f(existing);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(earlier) == earlier.size());
    }
    // For example "chart" gives chart.bmp, and "chart.bmp" stays as it is.
    const QString final = dir.filePath(typed.endsWith(u".bmp"_qs) ? typed : typed + u".bmp"_qs);

    w.t.prompts.fileAnswers = {dir.filePath(typed)};
    // Only one answer is queued. After a No the dialog opens again with nothing queued and is
    // cancelled.
    w.t.prompts.questionAnswers = {replace};
    w.click(u"BtSave");

    const QStringList questions = w.t.prompts.texts(u"question"_qs);
    QCOMPARE(questions,
             asked ? QStringList {u"chart.bmp already exists.\nDo you want to replace it?"_qs}
                   : QStringList {});
    if (asked && !replace) {
        // Back to the dialog with the completed name; cancelled there.
        QCOMPARE(w.t.prompts.fileDialogs.size(), 2);
        // The reopened dialog is offered the name with the extension added, not the name as typed.
        QCOMPARE(w.t.prompts.fileDialogs.last().fileName, existing);
    }
    QCOMPARE(w.t.prompts.texts(u"information"_qs),
             written ? QStringList {u"Graphic has saved on "_qs + final} : QStringList {});
    // When the final name is the existing file, its earlier bytes survive exactly when nothing was
    // written.
    if (final == existing) {
        QFile f(existing);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll() == earlier, !written);
    } else {
        QCOMPARE(QImageReader(final).format(), QByteArray("bmp"));
        // No file is left under the bare typed name.
        QVERIFY(!QFile::exists(dir.filePath(typed)));
    }
}

void TestChartCommands::saveFailureIsReported()
{
    Window w;
    // The folder does not exist, so the write fails. The error must name the path, and no success
    // message may follow.
    w.t.prompts.fileAnswers = {u"/nonexistent-folder/chart.bmp"_qs};
    w.click(u"BtSave");
    QTRY_COMPARE(w.t.prompts.texts(u"applicationError"_qs).size(), 1);
    QVERIFY(
        w.t.prompts.texts(u"applicationError"_qs)[0].contains(u"/nonexistent-folder/chart.bmp"_qs));
    QVERIFY(w.t.prompts.texts(u"information"_qs).isEmpty());
}

void TestChartCommands::saveFollowsTheWriterRule_data()
{
    // Rows: a FIFO in place of the file, a symlink to a file not yet created, and a plain file
    // holding earlier bytes.
    QTest::addColumn<QString>("target"); // what chart.bmp is before the picture is saved
    QTest::newRow("FIFO") << u"FIFO"_qs;
    QTest::newRow("link to a file") << u"link"_qs;
    QTest::newRow("earlier picture, disk full part way") << u"file"_qs;
}

// A FIFO gets the picture and stays a FIFO, a link stays a link and its file gets the picture,
// and a failed save leaves an earlier picture as it was.
void TestChartCommands::saveFollowsTheWriterRule()
{
    QFETCH(QString, target);
    Window w;
    for (int i = 0; i < 30; ++i)
        w.show(u"A00012340010D"_qs);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"chart.bmp"_qs);
    const QString real = dir.filePath(u"real/chart.bmp"_qs);
    const QByteArray earlier = "earlier picture";
    std::unique_ptr<FifoReader> fifo;
    if (target == u"FIFO"_qs) {
        // FifoReader creates the FIFO at chart.bmp and collects what is written into it.
        fifo = std::make_unique<FifoReader>(file);
        QVERIFY(fifo->isValid());
    } else if (target == u"link"_qs) {
        // Only the folder is made, so the link points at a file that does not exist yet.
        QVERIFY(QDir().mkpath(dir.filePath(u"real"_qs)));
        QVERIFY(QFile::link(real, file));
    } else {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(earlier), earlier.size());
    }

    w.t.prompts.fileAnswers = {file};
    {
        // The limit lives only in this block, so only the save runs under it. At 64 KiB it is well
        // below the picture's size, so the write fails part way.
        std::optional<FileSizeLimit> limit; // the picture is some 400 KB
        if (target == u"file"_qs)
            limit.emplace(64 * 1024);
        w.click(u"BtSave");
    }
    // After the save the path must still be the same kind of thing it was before.
    QCOMPARE(fileKind(file), target);
    if (target == u"file"_qs) {
        QTRY_COMPARE(w.t.prompts.texts(u"applicationError"_qs).size(), 1);
        const QString message = w.t.prompts.texts(u"applicationError"_qs)[0];
        QVERIFY2(message.startsWith(u"The chart could not be saved to "_qs + file + u": "_qs),
                 qPrintable(message));
        QVERIFY(w.t.prompts.texts(u"information"_qs).isEmpty());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), earlier);
        // Hidden files are listed too, so a failed save must leave no other file in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList {u"chart.bmp"_qs});
        return;
    }
    QCOMPARE(w.t.prompts.texts(u"information"_qs),
             QStringList {u"Graphic has saved on "_qs + file});
    QByteArray bytes;
    if (fifo) {
        bytes = fifo->bytes();
    } else {
        QFile f(real);
        QVERIFY(f.open(QIODevice::ReadOnly));
        bytes = f.readAll();
    }
    // For the FIFO the bytes are what the reader caught. For the link they are read from the
    // link's target.
    const QImage saved = QImage::fromData(bytes, "BMP");
    QCOMPARE(saved.size(), QSize(373, 353));
    QCOMPARE(saved, w.chartAlone().convertToFormat(saved.format()));
}

void TestChartCommands::readingsReachTheChart()
{
    Window w;
    MeterDisplay &display = w.t.window->display();
    // Each case pairs a frame with the chart value and needle position it must give.
    const struct
    {
        const char16_t *frame;
        int chartValue;
        int needle;
    } cases[] = {
        {u"A00039990010D", 3999, 799},  {u"A00039990410D", -3999, 1}, {u"A00100000100D", 4000, 800},
        {u"A00100000500D", -4000, 0},   {u"A11000250000D", 25, 1025}, {u"A11000250001D", 0, 0},
        {u"A22100000100D", 1000, 2000}, {u"A00000000010D", 0, 400},
    };
    // Series 0 starts at whatever points the window already holds. Each frame below must add
    // exactly one.
    qint64 points = w.chart().Chart().pointCount(0);
    for (const auto &c : cases) {
        w.show(QString::fromUtf16(c.frame));
        QCOMPARE(display.chartValue(), c.chartValue);
        QCOMPARE(display.needlePosition(), c.needle);
        QCOMPARE(w.chart().Chart().pointCount(0), ++points);
    }
    // With Repeat unchecked a repeated reading reaches neither the table nor the chart.
    w.t.find<QCheckBox>(u"RepeatSet"_qs)->click();
    // Setting LastRecordKey to the current reading's key makes the next frame, the same as the
    // last case, count as a repeat.
    w.t.window->state().counters.LastRecordKey = w.t.window->state().reading.readingKey();
    w.show(u"A00000000010D"_qs);
    QCOMPARE(w.chart().Chart().pointCount(0), points);
}

QTEST_MAIN(TestChartCommands)
#include "tst_chartcommands.moc"
