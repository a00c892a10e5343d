// The window's regions at their fixed places. Positions are pixels in the client area.

#include "app/MainWindow.h"
#include "chart/AnalogDial.h"
#include "chart/ChartView.h"
#include "meter/BarGraph.h"
#include "meter/LcdPanel.h"
#include "recording/ReadingGrid.h"
#include "support/ClickLabel.h"
#include "support/Pictures.h"
#include "support/WindowLook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>

namespace {

// Builds W from the extra arguments with the parent always last, then names and places it. Because
// the parent takes ownership, no caller deletes the result. The object names are used by the
// style-sheet selector in buildFunctionBoard.
template<class W, class... Args>
W *make(QWidget *parent, const QString &name, QRect place, Args &&...args)
{
    auto *w = new W(std::forward<Args>(args)..., parent);
    w->setObjectName(name);
    w->setGeometry(place);
    return w;
}

// Sets the Window role and turns on auto-fill. Without auto-fill a child widget does not paint its
// own background, and the colour would never show.
void fill(QWidget *w, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// A panel with a caption, raised or lowered.
ClickLabel *panel(QWidget *parent, const QString &name, QRect place, const QString &caption,
                  QFrame::Shadow shadow = QFrame::Raised)
{
    // ClickLabel takes the caption as its first constructor argument. Raised is the default
    // shadow; the sunken frames elsewhere are plain QFrames.
    auto *p = make<ClickLabel>(parent, name, place, caption);
    p->setFrameStyle(QFrame::Panel | shadow);
    p->setLineWidth(1);
    p->setAlignment(Qt::AlignCenter);
    return p;
}

// A tool button's picture leaves this much of the button around it.
const QSize ToolIconMargins(6, 6);

// The icon is the place less ToolIconMargins, so a 28x26 place gets a 22x20 icon. startUpPictures
// lists these same sizes, so a change to a button's place should be mirrored there. An empty
// picture leaves a text-only button, as the page-number button Bt10 is.
QToolButton *toolButton(QWidget *parent, const QString &name, QRect place, const QString &hint,
                        const QString &picture)
{
    auto *b = make<QToolButton>(parent, name, place);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    if (!picture.isEmpty()) {
        const QSize iconSize = place.size() - ToolIconMargins;
        b->setIcon(Pictures::icon(picture, iconSize));
        b->setIconSize(iconSize);
    }
    return b;
}

// The text is left-aligned with one pixel of margin on each side.
QLineEdit *edit(QWidget *parent, const QString &name, QRect place, const QString &text)
{
    auto *e = make<QLineEdit>(parent, name, place, text);
    e->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    e->setTextMargins(1, 0, 1, 0);
    return e;
}

} // namespace

// The sizes here repeat the places that buildFunctionBoard and buildChart give their buttons,
// minus the same margins. The dial pictures and the enlarge/restore pictures are pixmaps at the
// exact sizes used there.
QList<Pictures::Order> MainWindow::startUpPictures()
{
    // In the order the window asks for them: the LCD's, the function board's buttons, the dial's
    // connection pictures, the chart tool bar's buttons and labels, the window's icon. A button's
    // icon is as large as its place less the margins.
    using Kind = Pictures::Order::Kind;
    // The LCD panel supplies its own list, and the other orders are appended after it.
    QList<Pictures::Order> orders = LcdPanel::pictures();
    for (const char16_t *name : {u"fb-close-data", u"fb-open", u"fb-save", u"fb-print"})
        orders.append({QString::fromUtf16(name), QSize(28, 26) - ToolIconMargins, Kind::Icon});
    for (const char16_t *name : {u"conok", u"conokn"})
        orders.append({QString::fromUtf16(name), QSize(32, 32), Kind::Pixmap});
    for (const char16_t *name : {u"tb-new", u"tb-save"})
        orders.append({QString::fromUtf16(name), QSize(26, 25) - ToolIconMargins, Kind::Icon});
    for (const char16_t *name : {u"tb-first", u"tb-previous", u"tb-next", u"tb-last"})
        orders.append({QString::fromUtf16(name), QSize(24, 25) - ToolIconMargins, Kind::Icon});
    for (const char16_t *name : {u"tb-enlarge", u"tb-restore"})
        orders.append({QString::fromUtf16(name), QSize(22, 22), Kind::Pixmap});
    // The window icon has an empty size because it is requested without one.
    orders.append({u"app-icon"_qs, {}, Kind::WindowIcon});
    return orders;
}

// All four port panels share one place and only "COM 1" starts visible. The serial link reaches
// them through portPanels at index n-1, so index 0 holds "COM 1".
void MainWindow::buildLinkBar(QWidget *client)
{
    FormControls &c = m_controls;
    const QRect portPlace(13, 4, 61, 24);
    for (int n = 1; n <= 4; ++n) {
        ClickLabel *p = panel(client, u"BtCOM"_qs + QString::number(n), portPlace,
                              u"COM "_qs + QString::number(n));
        p->setFont(WindowLook::arial(13, true));
        fill(p, WindowLook::Silver);
        // While the port is open the panel is disabled: its caption stays readable, greyed.
        QPalette greyed = p->palette();
        // This greyed caption and the unchanged silver background apply only while the panel is
        // disabled. Its enabled look keeps the colours set by fill.
        greyed.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x6A, 0x6A, 0x6A));
        greyed.setColor(QPalette::Disabled, QPalette::Window, WindowLook::Silver);
        p->setPalette(greyed);
        p->setCursor(Qt::PointingHandCursor);
        p->setVisible(n == 1); // the window starts with the "COM 1" panel in front
        c.serial.portPanels[n - 1] = p;
    }
    // This panel shares the port panels' place but is always hidden.
    c.commands.BtCOM8 = panel(client, u"BtCOM8"_qs, portPlace, u"COM 8"_qs);
    c.commands.BtCOM8->hide();

    // The button is checkable, so its checked state can show whether the port is open.
    c.serial.COMCon
        = make<QPushButton>(client, u"COMCon"_qs, QRect(84, 3, 94, 25), u"COM Connect"_qs);
    c.serial.COMCon->setCheckable(true);
    c.serial.COMCon->setFont(WindowLook::arial(13, false));

    c.bridge.USB = make<QPushButton>(client, u"USB"_qs, QRect(188, 3, 105, 25), u"USB Connect "_qs);
    c.bridge.USB->setCheckable(true);
    c.bridge.USB->setFont(WindowLook::arial(13, false));

    c.exit.BitBtn1 = make<QPushButton>(client, u"BitBtn1"_qs, QRect(696, 3, 105, 25), u"Exit"_qs);
    c.exit.BitBtn1->setFont(WindowLook::arial(14, false));

    // Outside the client area: the link shows and hides them, the user never sees them.
    c.serial.BTCon = panel(client, u"BTCon"_qs, QRect(ClientWidth + 10, 3, 80, 25), u"Connect"_qs);
    // This panel sits at x ClientWidth+10 and the client area has a fixed ClientWidth, so it lies
    // off-screen even before being hidden.
    c.serial.BTCon->hide();
    c.serial.BtDiscon
        = panel(client, u"BtDiscon"_qs, QRect(ClientWidth + 10, 3, 80, 25), u"Disconnect"_qs);
    c.serial.BtDiscon->hide();
    c.commands.BtExit
        = panel(client, u"BtExit"_qs, QRect(ClientWidth + 100, 3, 80, 25), u"Exit"_qs);
    c.commands.BtExit->hide();
}

// The LCD's pointer is placed in both the chart's and the display's control groups, so both parts
// drive the same widget.
void MainWindow::buildLcdPanel(QWidget *client)
{
    FormControls &c = m_controls;
    auto *lcd = new LcdPanel(client);
    lcd->setGeometry(8, 35, 425, 206);
    c.chart.Panel1 = c.display.Panel1 = lcd;

    // A maximum of 40 with a value of 20 puts the bar at half.
    c.display.PBar2 = make<BarGraph>(client, u"PBar2"_qs, QRect(9, 240, 421, 17));
    c.display.PBar2->setMaximum(40);
    c.display.PBar2->setValue(20);
}

void MainWindow::buildFunctionBoard(QWidget *client)
{
    FormControls &c = m_controls;
    auto *board
        = make<QGroupBox>(client, u"GroupBox1"_qs, QRect(8, 264, 425, 41), u"Function board"_qs);
    // Whatever the chart part does to this pointer, such as hiding it, applies to the whole board
    // and its children.
    c.chart.GroupBox1 = board; // what the enlarged chart hides
    // The caption sits in the frame's top line, as on a classic group box.
    board->setStyleSheet(
        u"QGroupBox#GroupBox1 { border: 1px solid palette(mid); border-radius: 2px;"
        " margin-top: 6px; }"
        "QGroupBox#GroupBox1::title { subcontrol-origin: margin; left: 8px; padding: 0 2px; }"_qs);

    c.recorder.RepeatSet
        = make<QCheckBox>(board, u"RepeatSet"_qs, QRect(8, 16, 64, 19), u"Repeat"_qs);
    c.recorder.RepeatSet->setToolTip(u"Repeage Record"_qs);
    c.recorder.RepeatSet->setChecked(true);

    // The run of blanks in this caption is space reserved for the interval edit placed over it
    // below.
    const QString siCaption = u"Sampling Interval           'S"_qs;
    QCheckBox *si = make<QCheckBox>(board, u"RecordSI"_qs, QRect(76, 16, 200, 19), siCaption);
    c.sampling.RecordSI = c.recorder.RecordSI = si;
    // The interval edit covers the run of blanks in the caption: "Sampling Interval [1] 'S".
    const QFontMetrics fm(si->font());
    // The value 20 is the width taken for the check indicator before the caption text begins. The
    // same 20 is used again in the resize below.
    const int textLeft = si->x() + 20;
    // The edit starts just after the words and their first blank, so a blank stays between the
    // words and the edit.
    const int wordsEnd = textLeft + fm.horizontalAdvance(u"Sampling Interval "_qs);
    // The edit ends where this shorter run of blanks ends, leaving at least one blank before the
    // trailing 'S.
    const int blanksEnd = textLeft + fm.horizontalAdvance(u"Sampling Interval          "_qs);
    // The resize uses the indicator width plus the whole caption plus 4 px, so the trailing 'S is
    // not cut off by the fixed 200 px width.
    si->resize(20 + fm.horizontalAdvance(siCaption) + 4, 19);
    c.recorder.RecordSITime
        = edit(board, u"RecordSITime"_qs, QRect(wordsEnd, 15, blanksEnd - wordsEnd, 21), u"1"_qs);

    // The buttons start at 425 - 120 - 8 = 297. They sit 30 px apart with a width of 28, so the
    // last one spans 387 to 415 and leaves 10 px before the board's right edge.
    const int buttonsLeft = 425 - 4 * 30 - 8;
    c.commands.RecordNew = toolButton(board, u"RecordNew"_qs, QRect(buttonsLeft, 12, 28, 26),
                                      u"Close Data"_qs, u"fb-close-data"_qs);
    c.commands.OpenDataFiles
        = toolButton(board, u"OpenDataFiles"_qs, QRect(buttonsLeft + 30, 12, 28, 26),
                     u"Open old data files"_qs, u"fb-open"_qs);
    c.commands.saveas = toolButton(board, u"saveas"_qs, QRect(buttonsLeft + 60, 12, 28, 26),
                                   u"Save data files"_qs, u"fb-save"_qs);
    c.commands.MajPrint = toolButton(board, u"MajPrint"_qs, QRect(buttonsLeft + 90, 12, 28, 26),
                                     u"Print Data"_qs, u"fb-print"_qs);

    // This button is hidden and stored nowhere; it shares RecordNew's place.
    make<QPushButton>(board, u"Print"_qs, QRect(buttonsLeft, 12, 28, 26), u"Print"_qs)->hide();
}

void MainWindow::buildGrid(QWidget *client)
{
    FormControls &c = m_controls;
    // The same grid pointer serves the recorder, the data files and the printer. All three work on
    // one view.
    QTableView *grid = make<ReadingGrid>(client, u"DBGrid1"_qs, QRect(6, 312, 426, 217));
    c.recorder.DBGrid1 = c.files.DBGrid1 = c.printer.DBGrid1 = grid;
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setFont(WindowLook::arial(12, false));
    grid->horizontalHeader()->setFont(WindowLook::sansSerif(11, false));
    grid->verticalHeader()->setDefaultSectionSize(18);
    // The row header is pinned to 12 px, which leaves almost all of the 426 px for the columns.
    grid->verticalHeader()->setFixedWidth(12);
    grid->horizontalHeader()->setHighlightSections(false);

    // Column titles of the reading table; the table itself fills the grid.
    auto *titles = new QStandardItemModel(0, 7, grid);
    // The model has seven columns and no rows. These header labels are what the grid shows until
    // another model is set.
    titles->setHorizontalHeaderLabels({u"No"_qs, u"Time"_qs, u"Function"_qs, u"Value"_qs,
                                       u"Unit"_qs, u"Range"_qs, u"Auto/Manu"_qs});
    // The title model is a child of the grid, so it is deleted with the grid.
    grid->setModel(titles);
    // The loop sets only the first six widths. The seventh entry is not used, because column 6 is
    // sized separately.
    const int widths[] = {39, 70, 43, 80, 50, 50, 0};
    for (int i = 0; i < 6; ++i)
        grid->setColumnWidth(i, widths[i]);
    // The "Auto/Manu" column is ten advances of 'W' in the grid's font wide (20 / 2).
    grid->setColumnWidth(6, QFontMetrics(grid->font()).horizontalAdvance(u'W') * 20 / 2);
}

void MainWindow::buildDialPanel(QWidget *client)
{
    FormControls &c = m_controls;
    // The sunken white frame holds the dial, the connection pictures and the over-limit text.
    QFrame *kd = make<QFrame>(client, u"KD"_qs, QRect(433, 36, 371, 143));
    c.frames.KD = kd;
    kd->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    fill(kd, Qt::white);

    // The dial gets the run state and its limits directly, not through a part.
    auto *dial = new AnalogDial(m_state, m_state.limits, kd);
    dial->setObjectName(u"KD1"_qs);
    dial->setGeometry(2, 2, 367, 139);
    // The dial is shared by the display and the limits parts.
    c.display.KD1 = c.limits.KD1 = dial;

    // conok and conokn share one place and start with only "No readings" visible. The watchdog
    // switches between them.
    c.watchdog.conok = make<QLabel>(kd, u"conok"_qs, QRect(8, 8, 32, 32));
    c.watchdog.conok->setPixmap(Pictures::pixmap(u"conok"_qs, QSize(32, 32)));
    c.watchdog.conok->setToolTip(u"Readings are arriving"_qs);
    c.watchdog.conok->hide();
    c.watchdog.conokn = make<QLabel>(kd, u"conokn"_qs, QRect(8, 8, 32, 32));
    c.watchdog.conokn->setPixmap(Pictures::pixmap(u"conokn"_qs, QSize(32, 32)));
    c.watchdog.conokn->setToolTip(u"No readings"_qs);

    // Low in the middle of the dial, where the needle seldom is while a limit is exceeded.
    c.limits.oltext = make<QLabel>(kd, u"oltext"_qs, QRect(129, 90, 113, 49), u"OL !!"_qs);
    c.limits.oltext->setFont(WindowLook::arial(35, true));
    c.limits.oltext->setAlignment(Qt::AlignCenter);
    fill(c.limits.oltext, Qt::gray);
    QPalette p = c.limits.oltext->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    c.limits.oltext->setPalette(p);
    c.limits.oltext->hide();

    // These two labels are hidden and stored nowhere; they share one place in the dial frame's
    // corner.
    make<ClickLabel>(kd, u"KdFd"_qs, QRect(340, 4, 24, 24))->hide();
    make<ClickLabel>(kd, u"KdSx"_qs, QRect(340, 4, 24, 24))->hide();
}

void MainWindow::buildChart(QWidget *client)
{
    FormControls &c = m_controls;
    c.chart.Chtshow = new ChartView(client);
    c.chart.Chtshow->setObjectName(u"Chtshow"_qs);
    c.chart.Chtshow->setGeometry(432, 177, 373, 353);

    // The tool bar is a child of the chart view and covers its top 31 px.
    QFrame *bar = make<QFrame>(c.chart.Chtshow, u"ChartToolBar"_qs, QRect(0, 0, 373, 31));
    c.frames.ChartToolBar = bar;
    bar->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // The bar is filled with the client's window colour so that it is opaque over the chart
    // beneath it.
    fill(bar, client->palette().color(QPalette::Window));

    c.chart.BtFill = make<QCheckBox>(bar, u"BtFill"_qs, QRect(5, 8, 42, 17), u"Fill"_qs);
    c.chart.BtFill->setChecked(true);
    // The default of 100 points per page matches the 100 given to ChartControl in createParts.
    c.chart.Maxrecord = edit(bar, u"Maxrecord"_qs, QRect(48, 3, 39, 23), u"100"_qs);
    c.chart.Maxrecord->setToolTip(u"Points per page"_qs);

    c.commands.BtNew = toolButton(bar, u"BtNew"_qs, QRect(91, 2, 26, 25), u"New"_qs, u"tb-new"_qs);
    c.commands.BtSave
        = toolButton(bar, u"BtSave"_qs, QRect(125, 2, 26, 25), u"Save"_qs, u"tb-save"_qs);
    c.commands.BtFirst
        = toolButton(bar, u"BtFirst"_qs, QRect(163, 2, 24, 25), u"First"_qs, u"tb-first"_qs);
    c.commands.BTPrevious = toolButton(bar, u"BTPrevious"_qs, QRect(187, 2, 24, 25), u"Previous"_qs,
                                       u"tb-previous"_qs);
    // This button has no picture; it shows the page number as text instead.
    QToolButton *page = toolButton(bar, u"Bt10"_qs, QRect(211, 2, 24, 25), u"Page No."_qs, {});
    page->setText(u"1"_qs);
    page->setFont(WindowLook::arial(12, true));
    // Auto-raise is turned off so this one button always shows its frame, unlike the flat buttons
    // around it.
    page->setAutoRaise(false);
    // One page-number button is shared by the chart, display and recorder parts.
    c.chart.Bt10 = c.display.Bt10 = c.recorder.Bt10 = page;
    c.commands.BtNext
        = toolButton(bar, u"BtNext"_qs, QRect(235, 2, 24, 25), u"Next"_qs, u"tb-next"_qs);
    c.commands.BTlast
        = toolButton(bar, u"BTlast"_qs, QRect(259, 2, 24, 25), u"last"_qs, u"tb-last"_qs);

    // TbFd and TbSx share one place, and TbSx starts hidden. The chart part switches between them
    // as the chart is enlarged and restored.
    c.chart.TbFd = make<ClickLabel>(bar, u"TbFd"_qs, QRect(288, 3, 24, 24));
    c.chart.TbFd->setPixmap(Pictures::pixmap(u"tb-enlarge"_qs, QSize(22, 22)));
    c.chart.TbFd->setAlignment(Qt::AlignCenter);
    c.chart.TbFd->setToolTip(u"Graphic Enlarge"_qs);
    c.chart.TbFd->setCursor(Qt::PointingHandCursor);
    c.chart.TbSx = make<ClickLabel>(bar, u"TbSx"_qs, QRect(288, 3, 24, 24));
    c.chart.TbSx->setPixmap(Pictures::pixmap(u"tb-restore"_qs, QSize(22, 22)));
    c.chart.TbSx->setAlignment(Qt::AlignCenter);
    c.chart.TbSx->setToolTip(u"Graphic Restore"_qs);
    c.chart.TbSx->setCursor(Qt::PointingHandCursor);
    c.chart.TbSx->hide();

    // This combo box is a hidden child of the chart, held in the idle group.
    c.idle.ComboBox1 = make<QComboBox>(c.chart.Chtshow, u"ComboBox1"_qs, QRect(300, 40, 60, 21));
    c.idle.ComboBox1->hide();
}

void MainWindow::buildRecallPanel(QWidget *client)
{
    FormControls &c = m_controls;
    // Outside the client area: its logic runs, the user cannot reach it.
    QFrame *frame = make<QFrame>(client, u"Panel2"_qs, QRect(ClientWidth + 10, 10, 330, 30));
    c.frames.Panel2 = frame;
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QCheckBox *recall
        = make<QCheckBox>(frame, u"RecallCheck"_qs, QRect(4, 6, 90, 19), u"RecallData"_qs);
    recall->setToolTip(u"Repeage Record"_qs);
    recall->setFont(WindowLook::arial(12, true, true));
    // The check box is widened to its size hint when the bold caption needs more than 90 px.
    recall->resize(qMax(90, recall->sizeHint().width()), 19);
    c.sampling.RecallCheck = c.recorder.RecallCheck = recall;

    // Left to right, each label as wide as its text, so that none is cut off.
    int x = recall->geometry().right() + 3;
    // Each label is as wide as its text plus 1 px, and the next control starts after it plus the
    // given gap. The cursor x is shared with timeEdit.
    const auto label = [&](const QString &name, const QString &text, int gap) {
        auto *l = make<QLabel>(frame, name, QRect(x, 8, 0, 15), text);
        l->resize(l->fontMetrics().horizontalAdvance(text) + 1, 15);
        x += l->width() + gap;
    };
    // Each time edit is 22 px wide and advances x by 23.
    const auto timeEdit = [&](const QString &name, const QString &text) {
        QLineEdit *e = edit(frame, name, QRect(x, 5, 22, 21), text);
        x += e->width() + 1;
        return e;
    };
    label(u"LabelStartTime"_qs, u"StartTime:"_qs, 1);
    c.sampling.TimeH = timeEdit(u"TimeH"_qs, u"23"_qs);
    label(u"LabelColon1"_qs, u":"_qs, 1);
    c.sampling.TimeM = timeEdit(u"TimeM"_qs, u"59"_qs);
    label(u"LabelColon2"_qs, u":"_qs, 1);
    c.sampling.TimeS = timeEdit(u"TimeS"_qs, u"59"_qs);
    // An extra 5 px separates the start time from the interval.
    x += 5;
    label(u"LabelInterval"_qs, u"Interval"_qs, 2);
    c.sampling.TimeInt = timeEdit(u"TimeInt"_qs, u"1"_qs);
    label(u"LabelSeconds"_qs, u"'S"_qs, 4);
    // The frame grows to the last x when the row is wider than 330 px, and never shrinks below
    // 330.
    frame->resize(qMax(330, x), 30);
    // All four time edits get the silver base set here.
    for (QLineEdit *e :
         {c.sampling.TimeH, c.sampling.TimeM, c.sampling.TimeS, c.sampling.TimeInt}) {
        QPalette p = e->palette();
        p.setColor(QPalette::Base, WindowLook::Silver);
        e->setPalette(p);
    }
    frame->hide();

    c.commands.RecallDataTest = make<QPushButton>(
        client, u"RecallDataTest"_qs, QRect(ClientWidth + 10, 45, 75, 25), u"RecallData"_qs);
    c.commands.RecallDataTest->hide();
}

void MainWindow::buildLimitPanel(QWidget *client)
{
    FormControls &c = m_controls;
    // This panel is placed off the client area like the recall panel and is hidden at the end.
    QFrame *frame = make<QFrame>(client, u"Panel3"_qs, QRect(ClientWidth + 10, 80, 424, 50));
    c.frames.Panel3 = frame;
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    fill(frame, WindowLook::Silver);
    frame->setFont(WindowLook::sansSerif(11, true));
    make<QLabel>(frame, u"Label11"_qs, QRect(40, 9, 40, 16), u"MIN: "_qs);
    // The label defaults (4001, -4001) and the edit defaults (4000, -4000) are the values before
    // the limits part runs.
    c.limits.MinText = make<QLabel>(frame, u"MinText"_qs, QRect(80, 9, 48, 16), u"4001"_qs);
    c.limits.MinTextU = make<QLabel>(frame, u"MinTextU"_qs, QRect(128, 9, 40, 16), u"Ω"_qs);
    make<QLabel>(frame, u"Label12"_qs, QRect(40, 29, 40, 16), u"MAX: "_qs);
    c.limits.MaxText = make<QLabel>(frame, u"MaxText"_qs, QRect(80, 29, 48, 16), u"-4001"_qs);
    c.limits.MaxTextU = make<QLabel>(frame, u"MaxTextU"_qs, QRect(128, 29, 40, 16), u"Ω"_qs);
    c.limits.SetMaxB = make<QCheckBox>(frame, u"SetMaxB"_qs, QRect(236, 6, 80, 19), u"SetMax:"_qs);
    c.limits.SetMinB
        = make<QCheckBox>(frame, u"SetMinB"_qs, QRect(236, 29, 80, 19), u"SetMin: "_qs);
    c.limits.Setmax = edit(frame, u"Setmax"_qs, QRect(320, 3, 80, 21), u"4000"_qs);
    c.limits.SetMin = edit(frame, u"SetMin"_qs, QRect(320, 26, 80, 21), u"-4000"_qs);
    frame->hide();
}

void MainWindow::buildHiddenControls(QWidget *client)
{
    FormControls &c = m_controls;
    // Every control built here sits at ClientWidth+10 or further right, outside the fixed client
    // area, and is hidden as well.
    const int x = ClientWidth + 10;

    // Each switch box is captioned with its own name.
    const auto hiddenBox = [&](const QString &name, int top) {
        auto *b = make<QCheckBox>(client, name, QRect(x, top, 90, 19), name);
        b->hide();
        return b;
    };
    c.switchBoxes.IFFerrant = hiddenBox(u"IFFerrant"_qs, 140);
    c.switchBoxes.Gostel = hiddenBox(u"Gostel"_qs, 160);
    // The Brimlow box is shared with the HID link; applySwitchBoxes sets its checked state from
    // the model switches.
    c.hid.Brimlow = c.switchBoxes.Brimlow = hiddenBox(u"Brimlow"_qs, 180);
    c.switchBoxes.IFSennick = hiddenBox(u"IFSennick"_qs, 200);

    // A checkable button keeps a checked state that its part can read. USBCon and ReadBtn are
    // checkable; the others are plain.
    const auto hiddenButton
        = [&](const QString &name, const QString &caption, int top, bool toggle) {
              auto *b = make<QPushButton>(client, name, QRect(x, top, 90, 25), caption);
              b->setCheckable(toggle);
              b->hide();
              return b;
          };
    c.hid.USBCon = hiddenButton(u"USBCon"_qs, u"USB Connect"_qs, 230, true);
    c.commands.SetFeature = hiddenButton(u"SetFeature"_qs, u"SetFeature"_qs, 260, false);
    c.hid.ReadBtn = hiddenButton(u"ReadBtn"_qs, u"Read"_qs, 290, true);
    c.commands.ClearBtn = hiddenButton(u"ClearBtn"_qs, u"Clear"_qs, 320, false);
    c.commands.usb_dll = hiddenButton(u"usb_dll"_qs, u"usb_dll"_qs, 350, false);
    c.commands.updatedevice = hiddenButton(u"updatedevice"_qs, u"updatedevice"_qs, 380, false);

    // Both lists are 200x80 and start 100 px right of the other hidden controls.
    const auto hiddenList = [&](const QString &name, int top) {
        auto *l = make<QListWidget>(client, name, QRect(x + 100, top, 200, 80));
        l->hide();
        return l;
    };
    c.hid.DevListBox = hiddenList(u"DevListBox"_qs, 140);
    // The status label sits between the two lists, at a top of 220.
    c.hid.status = make<QLabel>(client, u"HidStatus"_qs, QRect(x + 100, 220, 200, 16));
    c.hid.status->setWordWrap(true);
    c.hid.status->hide();
    c.hid.HistoryListBox = hiddenList(u"HistoryListBox"_qs, 230);

    // Each memo is read-only and sits in a third column 310 px right of x.
    const auto hiddenMemo = [&](const QString &name, int top) {
        auto *m = make<QPlainTextEdit>(client, name, QRect(x + 310, top, 200, 80));
        m->setReadOnly(true);
        m->hide();
        return m;
    };
    c.hid.Memo1 = hiddenMemo(u"Memo1"_qs, 140);
    c.hid.Memo2 = hiddenMemo(u"Memo2"_qs, 230);
    c.bridge.Memo3 = hiddenMemo(u"Memo3"_qs, 320);
    // Memo3 starts with its own name as its text.
    c.bridge.Memo3->setPlainText(u"Memo3"_qs);

    // The combo box is made editable so it can show text without any entries; that text is
    // replaced when the list is refreshed.
    c.bridge.cmbDevice = make<QComboBox>(client, u"cmbDevice"_qs, QRect(x, 410, 200, 21));
    // Its text is its name until the device list is refreshed.
    c.bridge.cmbDevice->setEditable(true);
    c.bridge.cmbDevice->setEditText(u"cmbDevice"_qs);
    c.bridge.cmbDevice->hide();
    // USBtxt belongs to the display group, while USBtxt1 belongs to the idle group.
    c.display.USBtxt = make<QLabel>(client, u"USBtxt"_qs, QRect(x, 440, 200, 16));
    c.display.USBtxt->hide();
    c.idle.USBtxt1 = make<QLabel>(client, u"USBtxt1"_qs, QRect(x, 460, 200, 16));
    c.idle.USBtxt1->hide();

    // The three hidden shapes sit at tops of 490, 500 and 510 and are stored nowhere.
    for (int i = 1; i <= 3; ++i) {
        auto *shape
            = make<QFrame>(client, u"Shape"_qs + QString::number(i), QRect(x, 480 + 10 * i, 40, 8));
        shape->setFrameStyle(QFrame::Box | QFrame::Plain);
        shape->hide();
    }
}
