#pragma once

#include "plot/PlotFrame.h"
#include "plot/PlotNavigation.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <optional>

class SummaryFeed;

// The recording plot on screen, and the ways to move about it: the wheel zooms about the
// pointer, a drag with the left button pans, a drag with the right button (or with shift held)
// chooses a span of rows, a double click shows everything. Keys: + and - zoom, the arrows pan
// (up and down zoom), Home and End go to the ends, Escape lets the chosen span go.
class PlotCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit PlotCanvas(SummaryFeed &feed, QWidget *parent = nullptr);

    const PlotView &view() const { return m_view; }
    void setView(const PlotView &view);
    // Rows or time along the X axis; the rows shown stay shown.
    void setAxis(PlotView::Axis axis);
    void setLimits(const PlotLimits &limits);
    void setTitle(const QString &title);
    const PlotLimits &limits() const { return m_limits; }
    const QString &title() const { return m_title; }

    // The geometry of the plot as drawn now.
    PlotFrame frame() const;
    void showAll();
    void zoomBy(double factor);
    // The summary has read more rows: a span at the newest rows moves on with them. Shown at
    // most every FollowInterval ms, however fast rows come.
    void rowsAdded();
    static constexpr int FollowInterval = 50;
    // The summary starts afresh: the whole of what comes, nothing chosen.
    void reset();

signals:
    // The visible span or the chosen rows changed.
    void viewChanged();
    // Rows added since are shown now (at most every FollowInterval ms).
    void grew();
    // The row under the pointer, or -1 when the pointer left the plot.
    void pointedAt(qsizetype row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    PlotNavigation::Extent whole() const;
    bool ready() const;
    void changeView(const PlotView &view);
    void chooseRows(double x0, double x1);
    void showGrowth();

    SummaryFeed &m_feed;
    PlotView m_view;
    PlotLimits m_limits;
    QString m_title;
    PlotNavigation::Extent m_lastWhole;
    enum class Drag { None, Pan, Choose } m_drag = Drag::None;
    double m_pressX = 0;
    PlotView m_pressView;
    bool m_grown = false;
    QElapsedTimer m_sinceGrowthShown;
    QTimer m_growthTimer;
};
