#pragma once

#include "plot/PlotFrame.h"

#include <QWidget>

class PlotCanvas;
class Prompts;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class ReadingTable;
class ReadingTableModel;
class SummaryFeed;
struct LimitState;

// "Recording plot": a window of its own that draws the reading table as it is now, loaded rows
// and recorded rows alike, and follows new rows while it shows the newest. Above the plot the
// unit and the X axis are chosen and the picture saved; beside it the figures of the chosen
// rows, or of the visible ones; below it the row under the pointer. The window closes by
// hiding, so it opens again where it was, as it was.
class RecordingPlotWindow : public QWidget
{
    Q_OBJECT
public:
    RecordingPlotWindow(const ReadingTable &table, const ReadingTableModel &model,
                        const LimitState &limits, Prompts &prompts, QWidget *owner);
    ~RecordingPlotWindow() override;

    // Shows the window in front; the first time over the middle of its owner.
    void open();
    // The alarm limits changed: their lines and marks follow.
    void limitsChanged();

    PlotCanvas &canvas() { return *m_canvas; }
    SummaryFeed &feed() { return *m_feed; }
    // Save picture: a PNG, SVG or PDF file of the plot as shown.
    void savePicture();

    static QString saveFailedText(const QString &reason);

private:
    void summaryReady();
    void showProgress(qsizetype rowsRead, qsizetype rowsTotal);
    void fillUnits();
    void unitChosen(int index);
    void axisChosen(int index);
    // The axis chooser says the axis drawn: time of day only where a row has a time.
    void showAxis();
    void showFigures();
    void showPointed(qsizetype row);

    const ReadingTable &m_table;
    const LimitState &m_limits;
    Prompts &m_prompts;
    SummaryFeed *m_feed = nullptr;
    PlotCanvas *m_canvas = nullptr;
    QComboBox *m_unit = nullptr;
    QComboBox *m_axis = nullptr;
    QPushButton *m_showAll = nullptr;
    QPushButton *m_save = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_figures = nullptr;
    QLabel *m_readout = nullptr;
    // The figures follow new rows a few times a second: more often is more than anyone reads.
    QTimer *m_figuresTimer = nullptr;
    static constexpr int FiguresInterval = 250;
    bool m_placed = false;
};
