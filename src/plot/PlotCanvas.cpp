/*
 * Draws the recording plot from the feed's summary and turns wheel, mouse and key input into new
 * PlotView values. Every change of view goes through changeView, which stores the view, remembers
 * the whole span while the feed is ready, repaints and emits viewChanged. While the feed is busy,
 * painting shows a waiting text, and the wheel, press, move and key handlers do nothing of their
 * own. Each gesture measures against a PlotFrame built fresh from the widget's rect, the summary,
 * a view and the limits. Growth of the rows is shown at most every FollowInterval ms through a
 * single-shot timer.
 */
#include "plot/PlotCanvas.h"

#include "plot/PlotPainter.h"
#include "plot/SummaryFeed.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

namespace {

// One notch of the wheel, or one press of + or -, shows this share of the span.
constexpr double ZoomStep = 0.8;
// An arrow key moves the span by this share of its width.
constexpr double PanStep = 0.1;
// A press that moves fewer pixels than this is a click, not a drag.
constexpr double DragStart = 3;

} // namespace

PlotCanvas::PlotCanvas(SummaryFeed &feed, QWidget *parent)
    : QWidget(parent)
    , m_feed(feed)
{
    // Strong focus lets the keys handled in keyPressEvent reach the plot after a click or a tab.
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, mouseMoveEvent would come only while a button is held, and pointedAt would
    // not follow a hovering pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 200);
    // Each start schedules one showGrowth; rowsAdded starts it only when it is not already
    // waiting.
    m_growthTimer.setSingleShot(true);
    connect(&m_growthTimer, &QTimer::timeout, this, &PlotCanvas::showGrowth);
}

bool PlotCanvas::ready() const
{
    // While busy the summary is not read: every caller here that builds a frame or a span checks
    // this first.
    return !m_feed.busy();
}

PlotFrame PlotCanvas::frame() const
{
    return PlotFrame(QRectF(rect()), m_feed.summary(), m_view, m_limits);
}

PlotNavigation::Extent PlotCanvas::whole() const
{
    // Once a row: the span alone, not a whole frame with its ticks.
    const auto [first, end] = PlotFrame::wholeSpan(m_feed.summary(), m_view.axis);
    return {first, end};
}

void PlotCanvas::setView(const PlotView &view)
{
    changeView(view);
}

void PlotCanvas::changeView(const PlotView &view)
{
    m_view = view;
    // The whole span as of this view; rowsAdded hands it to follow with the new span to tell how
    // the recording has grown.
    if (ready())
        m_lastWhole = whole();
    update();
    emit viewChanged();
}

void PlotCanvas::setAxis(PlotView::Axis axis)
{
    if (axis == m_view.axis)
        return;
    PlotView view = m_view;
    view.axis = axis;
    // A view of everything stays whole on the new axis; only a narrowed view has rows to carry
    // over.
    if (!PlotNavigation::isWhole(m_view) && ready()) {
        // The rows shown stay shown.
        const PlotFrame before = frame();
        const auto [first, end] = before.visibleRows();
        // The new frame is built whole, because first and end on the old axis mean nothing on the
        // new one.
        view.first = view.end = 0;
        const PlotFrame after(QRectF(rect()), m_feed.summary(), view, m_limits);
        // axisShown can keep Rows when Time is asked for and no row has a time; the view then
        // stays whole. Example: rows 10 to 19 shown, to Time gives [seconds(10), seconds(19) + 1);
        // back to Rows gives [10, 20).
        if (end > first && after.axis() == axis) {
            if (axis == PlotView::Axis::Time) {
                view.first = after.positionOf(first);
                view.end = after.positionOf(end - 1) + 1;
            } else {
                view.first = double(first);
                view.end = double(end);
            }
        }
    }
    changeView(view);
}

void PlotCanvas::setLimits(const PlotLimits &limits)
{
    m_limits = limits;
    update();
}

void PlotCanvas::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    update();
}

void PlotCanvas::showAll()
{
    PlotView view = m_view;
    view.first = view.end = 0;
    changeView(view);
}

void PlotCanvas::zoomBy(double factor)
{
    if (!ready())
        return;
    const PlotNavigation::Extent w = whole();
    // Zooming by key keeps the middle of the shown span in place.
    const PlotNavigation::Extent now = PlotNavigation::shown(m_view, w);
    PlotView view = m_view;
    PlotNavigation::zoom(
        view, w, (now.first + now.end) / 2, factor,
        PlotNavigation::minWidth(PlotFrame::axisShown(m_feed.summary(), m_view.axis)));
    changeView(view);
}

void PlotCanvas::rowsAdded()
{
    if (!ready())
        return;
    const PlotNavigation::Extent w = whole();
    PlotNavigation::follow(m_view, m_lastWhole, w);
    m_lastWhole = w;
    m_grown = true;
    // A meter at line rate adds a row every 12 ms: the plot shows them a few at a time.
    if (m_sinceGrowthShown.isValid() && m_sinceGrowthShown.elapsed() < FollowInterval) {
        if (!m_growthTimer.isActive())
            m_growthTimer.start(int(FollowInterval - m_sinceGrowthShown.elapsed()));
        return;
    }
    showGrowth();
}

void PlotCanvas::showGrowth()
{
    // The timer can fire after a direct showing has already taken the growth; then there is
    // nothing to show.
    if (!m_grown)
        return;
    m_grown = false;
    m_sinceGrowthShown.start();
    update();
    emit grew();
}

void PlotCanvas::reset()
{
    // A default view shows the whole recording with nothing chosen; only the axis is kept.
    PlotView view;
    view.axis = m_view.axis;
    m_view = view;
    m_drag = Drag::None;
    // Cleared so the next rowsAdded does not compare against the old recording's span.
    m_lastWhole = {};
    m_grown = false;
    m_growthTimer.stop();
    update();
    emit viewChanged();
}

void PlotCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!ready()) {
        p.fillRect(rect(), PlotPainter::BackgroundColor);
        p.setPen(QColor(0x60, 0x60, 0x60));
        p.drawText(rect(), Qt::AlignCenter, u"Reading the rows\u2026"_qs);
        return;
    }
    PlotPainter::paint(p, QRectF(rect()), m_feed.summary(), m_view, m_limits, m_title);
}

void PlotCanvas::wheelEvent(QWheelEvent *event)
{
    event->accept();
    // With the usual 120 per notch, one notch forward gives a factor of 0.8 (span shrinks to 80%)
    // and one back gives 1.25, both about the position under the pointer.
    const int steps = event->angleDelta().y();
    if (!ready() || steps == 0)
        return;
    const PlotFrame f = frame();
    PlotView view = m_view;
    PlotNavigation::zoom(view, {f.wholeFirst(), f.wholeEnd()}, f.positionAt(event->position().x()),
                         std::pow(ZoomStep, steps / 120.0), PlotNavigation::minWidth(f.axis()));
    changeView(view);
}

void PlotCanvas::mousePressEvent(QMouseEvent *event)
{
    if (!ready())
        return;
    m_pressX = event->position().x();
    m_pressView = m_view;
    // Right button or shift with left chooses rows; any other button clears the drag, so moves
    // only report the pointer.
    if (event->button() == Qt::RightButton
        || (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier)))
        m_drag = Drag::Choose;
    else if (event->button() == Qt::LeftButton)
        m_drag = Drag::Pan;
    else
        m_drag = Drag::None;
}

void PlotCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (!ready())
        return;
    const double x = event->position().x();
    const PlotFrame f = frame();
    emit pointedAt(f.area().contains(event->position()) ? f.rowNear(x) : -1);
    // Measured against the frame at the press, so each move pans the press-time view by the whole
    // drag rather than adding up. Example: 500 px across 1000 rows, a drag 50 px right pans by
    // −100 rows.
    if (m_drag == Drag::Pan && std::abs(x - m_pressX) >= DragStart) {
        const PlotFrame atPress(QRectF(rect()), m_feed.summary(), m_pressView, m_limits);
        PlotView view = m_pressView;
        PlotNavigation::pan(view, {atPress.wholeFirst(), atPress.wholeEnd()},
                            atPress.positionAt(m_pressX) - atPress.positionAt(x));
        changeView(view);
    } else if (m_drag == Drag::Choose && std::abs(x - m_pressX) >= DragStart) {
        chooseRows(m_pressX, x);
    }
}

void PlotCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    const double x = event->position().x();
    // A right click without a drag lets the chosen rows go.
    if (m_drag == Drag::Choose && std::abs(x - m_pressX) < DragStart && m_view.selection) {
        PlotView view = m_view;
        view.selection.reset();
        changeView(view);
    }
    m_drag = Drag::None;
}

void PlotCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        showAll();
}

void PlotCanvas::chooseRows(double x0, double x1)
{
    const PlotFrame f = frame();
    // Clamped to the area, so a drag past an edge chooses up to the edge; an empty range clears
    // the choice.
    const double left = std::clamp(std::min(x0, x1), f.area().left(), f.area().right());
    const double right = std::clamp(std::max(x0, x1), f.area().left(), f.area().right());
    const auto rows = f.rowsBetween(left, right);
    PlotView view = m_view;
    if (rows.second > rows.first)
        view.selection = rows;
    else
        view.selection.reset();
    changeView(view);
}

void PlotCanvas::keyPressEvent(QKeyEvent *event)
{
    if (!ready()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The zoom keys go through zoomBy, which works these out itself; the pan keys use them here.
    const PlotNavigation::Extent w = whole();
    const PlotNavigation::Extent now = PlotNavigation::shown(m_view, w);
    PlotView view = m_view;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
    case Qt::Key_Up:
        zoomBy(ZoomStep);
        return;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
    case Qt::Key_Down:
        zoomBy(1 / ZoomStep);
        return;
    case Qt::Key_Left:
        PlotNavigation::pan(view, w, -now.width() * PanStep);
        break;
    case Qt::Key_Right:
        PlotNavigation::pan(view, w, now.width() * PanStep);
        break;
    case Qt::Key_Home:
        // Pans by the distance from the shown start to the recording's start; End does the same at
        // the other end.
        PlotNavigation::pan(view, w, w.first - now.first);
        break;
    case Qt::Key_End:
        PlotNavigation::pan(view, w, w.end - now.end);
        break;
    case Qt::Key_Escape:
        // Escape with nothing chosen goes on to QWidget's handler.
        if (!view.selection) {
            QWidget::keyPressEvent(event);
            return;
        }
        view.selection.reset();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    changeView(view);
}

void PlotCanvas::leaveEvent(QEvent *)
{
    emit pointedAt(-1);
}
