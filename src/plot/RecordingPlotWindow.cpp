/*
 * A separate window that plots the reading table through a SummaryFeed and a PlotCanvas. The
 * constructor builds the controls and connects the signals. Model inserts refresh the feed, and a
 * model reset clears the canvas and restarts the feed. While the feed reads rows, showProgress
 * disables the choosers and saving. When it is ready, summaryReady enables them again, fills the
 * units and tells the canvas that rows were added. View changes, growth and the pointer drive the
 * figures and readout. Most handlers return early while the feed is busy.
 */
#include "plot/RecordingPlotWindow.h"

#include "chart/LimitState.h"
#include "plot/PlotCanvas.h"
#include "plot/PlotPainter.h"
#include "plot/SummaryFeed.h"
#include "recording/ReadingTable.h"
#include "recording/ReadingTableModel.h"
#include "support/Prompts.h"
#include "support/ScreenPlace.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

RecordingPlotWindow::RecordingPlotWindow(const ReadingTable &table, const ReadingTableModel &model,
                                         const LimitState &limits, Prompts &prompts, QWidget *owner)
    : QWidget(owner, Qt::Window)
    , m_table(table)
    , m_limits(limits)
    , m_prompts(prompts)
{
    setObjectName(u"RecordingPlot"_qs);
    setWindowTitle(u"Recording plot"_qs);
    // The feed is created first because the canvas takes it by reference.
    m_feed = new SummaryFeed(table, this);
    m_canvas = new PlotCanvas(*m_feed, this);
    m_canvas->setObjectName(u"PlotCanvas"_qs);

    m_unit = new QComboBox(this);
    m_unit->setObjectName(u"PlotUnit"_qs);
    m_unit->setToolTip(u"The unit plotted: rows of other units leave a gap"_qs);
    m_unit->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_axis = new QComboBox(this);
    m_axis->setObjectName(u"PlotAxis"_qs);
    m_axis->addItems({u"Time of day"_qs, u"Row number"_qs});
    m_showAll = new QPushButton(u"Show all"_qs, this);
    m_showAll->setObjectName(u"PlotShowAll"_qs);
    m_showAll->setToolTip(u"The whole recording (double click on the plot)"_qs);
    m_save = new QPushButton(u"Save picture\u2026"_qs, this);
    m_save->setObjectName(u"PlotSave"_qs);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"PlotProgress"_qs);
    m_progress->setFormat(u"Reading rows: %p%"_qs);
    // The width fits "Reading rows: 100%" plus 40 px, so the bar keeps its width as the percentage
    // grows.
    m_progress->setMinimumWidth(
        m_progress->fontMetrics().horizontalAdvance(u"Reading rows: 100%"_qs) + 40);
    m_progress->hide();

    m_figures = new QLabel(this);
    m_figures->setObjectName(u"PlotStatistics"_qs);
    m_figures->setTextFormat(Qt::PlainText);
    m_figures->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_figures->setMinimumWidth(210);
    m_readout = new QLabel(this);
    m_readout->setObjectName(u"PlotReadout"_qs);
    m_readout->setTextFormat(Qt::PlainText);
    auto *hint = new QLabel(u"Wheel: zoom · drag: move · right drag or shift drag: choose rows · "
                            "double click: all"_qs,
                            this);
    hint->setObjectName(u"PlotHint"_qs);
    // A disabled label just shows the hint greyed out.
    hint->setEnabled(false);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(u"Unit"_qs, this));
    bar->addWidget(m_unit);
    bar->addSpacing(12);
    bar->addWidget(new QLabel(u"X axis"_qs, this));
    bar->addWidget(m_axis);
    bar->addSpacing(12);
    bar->addWidget(m_showAll);
    bar->addWidget(m_save);
    bar->addStretch(1);
    bar->addWidget(m_progress);
    auto *middle = new QHBoxLayout;
    middle->addWidget(m_canvas, 1);
    middle->addWidget(m_figures);
    auto *rows = new QVBoxLayout(this);
    rows->addLayout(bar);
    rows->addLayout(middle, 1);
    rows->addWidget(m_readout);
    rows->addWidget(hint);
    resize(900, 520);

    // New rows only refresh the feed. A reset also clears the canvas, because its view refers to
    // rows that are gone.
    connect(&model, &QAbstractItemModel::rowsInserted, m_feed, &SummaryFeed::refresh);
    connect(&model, &QAbstractItemModel::modelReset, this, [this] {
        m_canvas->reset();
        m_feed->restart();
    });
    connect(m_feed, &SummaryFeed::ready, this, &RecordingPlotWindow::summaryReady);
    connect(m_feed, &SummaryFeed::progress, this, &RecordingPlotWindow::showProgress);
    connect(m_canvas, &PlotCanvas::viewChanged, this, &RecordingPlotWindow::showFigures);
    // View changes update the figures at once. Growth only starts the timer when it is idle, so a
    // stream of new rows updates the figures at most once per FiguresInterval, which is 250 ms.
    m_figuresTimer = new QTimer(this);
    m_figuresTimer->setSingleShot(true);
    connect(m_figuresTimer, &QTimer::timeout, this, &RecordingPlotWindow::showFigures);
    connect(m_canvas, &PlotCanvas::grew, this, [this] {
        if (!m_figuresTimer->isActive())
            m_figuresTimer->start(FiguresInterval);
    });
    connect(m_canvas, &PlotCanvas::pointedAt, this, &RecordingPlotWindow::showPointed);
    connect(m_unit, &QComboBox::activated, this, &RecordingPlotWindow::unitChosen);
    connect(m_axis, &QComboBox::activated, this, &RecordingPlotWindow::axisChosen);
    connect(m_showAll, &QPushButton::clicked, m_canvas, &PlotCanvas::showAll);
    connect(m_save, &QPushButton::clicked, this, &RecordingPlotWindow::savePicture);

    // The plot starts on the time axis. Limits and the first refresh come after every connection,
    // so the first ready and progress signals reach their handlers.
    PlotView view;
    view.axis = PlotView::Axis::Time;
    m_canvas->setView(view);
    limitsChanged();
    m_feed->refresh();
}

RecordingPlotWindow::~RecordingPlotWindow() = default;

QString RecordingPlotWindow::saveFailedText(const QString &reason)
{
    return u"The picture was not saved.\n"_qs + reason;
}

void RecordingPlotWindow::open()
{
    // The first time over the middle of the owner; afterwards where the user left it.
    std::optional<QRect> firstPlace;
    // m_placed becomes true only when there is an owner to centre on.
    if (!m_placed && parentWidget()) {
        firstPlace = QRect(QPoint(0, 0), frameGeometry().size());
        firstPlace->moveCenter(parentWidget()->frameGeometry().center());
        m_placed = true;
    }
    ScreenPlace::showInFront(this, parentWidget(), firstPlace);
    m_canvas->setFocus();
    // Figures left alone while the window was hidden.
    showFigures();
}

void RecordingPlotWindow::limitsChanged()
{
    // A limit that is switched off stays an empty optional, so it draws no line and marks no row.
    PlotLimits limits;
    if (m_limits.upperLimitOn)
        limits.upper = m_limits.UpperLimit;
    if (m_limits.lowerLimitOn)
        limits.lower = m_limits.LowerLimit;
    m_canvas->setLimits(limits);
}

void RecordingPlotWindow::summaryReady()
{
    m_progress->hide();
    // Enables again what showProgress disabled.
    m_unit->setEnabled(true);
    m_axis->setEnabled(true);
    m_save->setEnabled(true);
    fillUnits();
    m_canvas->rowsAdded();
}

void RecordingPlotWindow::showProgress(qsizetype rowsRead, qsizetype rowsTotal)
{
    m_unit->setEnabled(false);
    m_axis->setEnabled(false);
    m_save->setEnabled(false);
    // The range 0..1000 gives tenths of a percent. For example, 250 of 1000 rows read shows 25%. A
    // total of zero shows 0 instead of dividing by zero.
    m_progress->setRange(0, 1000);
    m_progress->setValue(rowsTotal > 0 ? int(rowsRead * 1000 / rowsTotal) : 0);
    m_progress->show();
    // The canvas is repainted while rows are read.
    m_canvas->update();
    m_figures->setText(u"Reading "_qs + QString::number(rowsTotal) + u" rows\u2026"_qs);
}

void RecordingPlotWindow::fillUnits()
{
    const RecordingSummary &summary = m_feed->summary();
    const QStringList &units = summary.units();
    // The list is rebuilt only when the number of units changes, so each ready does not clear the
    // combo box.
    if (m_unit->count() != units.size()) {
        m_unit->clear();
        m_unit->addItems(units);
    }
    if (m_unit->currentIndex() != summary.unit())
        m_unit->setCurrentIndex(summary.unit());
    showAxis();
}

void RecordingPlotWindow::showAxis()
{
    // axisShown can differ from the axis asked for, and the combo box shows the axis actually
    // drawn.
    const PlotView::Axis shown = PlotFrame::axisShown(m_feed->summary(), m_canvas->view().axis);
    m_axis->setCurrentIndex(shown == PlotView::Axis::Time ? 0 : 1);
}

void RecordingPlotWindow::unitChosen(int index)
{
    // Ignored while the feed is busy, and for index -1 from an empty combo box.
    if (m_feed->busy() || index < 0)
        return;
    m_feed->summary().setUnit(index);
    m_canvas->update();
    showFigures();
}

void RecordingPlotWindow::axisChosen(int index)
{
    // Index 0 is "Time of day", following the order of addItems in the constructor.
    m_canvas->setAxis(index == 0 ? PlotView::Axis::Time : PlotView::Axis::Rows);
    showAxis();
}

void RecordingPlotWindow::showFigures()
{
    // Stopping the timer means a pending growth update does not repeat this work.
    m_figuresTimer->stop();
    // Nothing is computed while hidden or busy. open calls this again when the window is shown.
    if (!isVisible() || m_feed->busy())
        return;
    const RecordingSummary &summary = m_feed->summary();
    // The title names the visible rows; the figures are of the chosen ones, if any.
    const auto visible = m_canvas->frame().visibleRows();
    m_canvas->setTitle(
        PlotText::title(u"Reading table"_qs, summary, visible.first, visible.second));
    const PlotView &view = m_canvas->view();
    const bool chosen = view.selection.has_value();
    // The selection pair is (first, end), in the same form as visibleRows.
    const auto [first, end] = chosen ? *view.selection : visible;
    QStringList lines = PlotText::statistics(summary, first, end);
    lines.prepend(chosen ? u"Chosen rows"_qs : u"Visible rows"_qs);
    // Plain text, and not selectable: a label with a text document lays the document out anew
    // on every change, at every new row.
    m_figures->setText(lines.join(u'\n'));
}

void RecordingPlotWindow::showPointed(qsizetype row)
{
    // A row is shown only if both the summary and the table have it. Otherwise the readout is
    // cleared.
    if (row < 0 || m_feed->busy() || row >= m_feed->summary().rowCount()
        || row >= m_table.rowCount()) {
        m_readout->clear();
        return;
    }
    const RecordingSummary &summary = m_feed->summary();
    // Rows are numbered from one for the reader.
    QString text = u"row "_qs + QString::number(row + 1);
    if (const QString time = m_table.text(row, ReadingTable::Time); !time.isEmpty())
        text += u" · "_qs + time;
    if (const std::optional<double> value = summary.value(row)) {
        text += u" · "_qs + PlotText::number(*value) + u' ' + summary.units().value(summary.unit());
    } else {
        // A gap: the row as the table shows it.
        text += u" · "_qs + m_table.text(row, ReadingTable::Value).trimmed() + u' '
            + m_table.text(row, ReadingTable::Unit).trimmed();
    }
    // trimmed drops the trailing space left when the unit name is empty.
    m_readout->setText(text.trimmed());
}

void RecordingPlotWindow::savePicture()
{
    // The summary is still being built, so there is nothing to save yet.
    if (m_feed->busy())
        return;
    FileDialogOptions options;
    options.filter = u"PNG picture (*.png)|*.png|SVG drawing (*.svg)|*.svg|PDF document (*.pdf)"
                     "|*.pdf"_qs;
    options.defaultExtension = u"png"_qs;
    options.confirmOverwrite = true;
    const QString fileName = m_prompts.savePicture(this, options);
    if (fileName.isEmpty())
        return;
    QString error;
    // Saved at the canvas's current size, with its view, limits and title, so the file matches
    // what the window shows.
    if (!PlotPainter::save(fileName, m_canvas->size(), m_feed->summary(), m_canvas->view(),
                           m_canvas->limits(), m_canvas->title(), &error))
        m_prompts.error(this, saveFailedText(error));
}
