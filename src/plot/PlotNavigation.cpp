/*
 * Turns zoom, pan and follow requests into spans of a PlotView. Each one works out the first and
 * end it wants and passes them to setSpan, which keeps the span inside the whole recording or
 * turns it into the whole view (first == end == 0). shown turns either form back into an Extent,
 * so callers never test for the whole view themselves.
 */
#include "plot/PlotNavigation.h"

#include <algorithm>
#include <cmath>

namespace PlotNavigation {

namespace {

// Shifts the span instead of trimming it, so its width is kept. For example, with whole 0..100,
// the span -10..20 becomes 0..30 and 90..120 becomes 70..100. The last max keeps first inside
// whole after a shift to the left.
void setSpan(PlotView &view, const Extent &whole, double first, double end)
{
    // Within rounding of the whole width (a zoom in undone by a zoom out): the whole view.
    if (end - first >= whole.width() * (1 - 1e-9) || whole.width() <= 0) {
        view.first = view.end = 0;
        return;
    }
    if (first < whole.first) {
        end += whole.first - first;
        first = whole.first;
    }
    if (end > whole.end) {
        first -= end - whole.end;
        end = whole.end;
    }
    view.first = std::max(first, whole.first);
    view.end = end;
}

} // namespace

Extent shown(const PlotView &view, const Extent &whole)
{
    return isWhole(view) ? whole : Extent {view.first, view.end};
}

void zoom(PlotView &view, const Extent &whole, double at, double factor, double minWidth)
{
    if (!(factor > 0) || !std::isfinite(factor) || !std::isfinite(at))
        return;
    const Extent now = shown(view, whole);
    // Keeping at inside the span keeps share between 0 and 1.
    at = std::clamp(at, now.first, now.end);
    // For example, span 0..100, at 25, factor 0.5 gives width 50 and share 0.25, so first = 25 -
    // 12.5 and the span is 12.5..62.5. The floor is minWidth, but never more than the whole width.
    double width = std::max(now.width() * factor, std::min(minWidth, whole.width()));
    // The span is already at its floor, so zooming in further leaves the view as it is.
    if (width == now.width() && factor < 1)
        return;
    const double share = now.width() > 0 ? (at - now.first) / now.width() : 0.5;
    const double first = at - share * width;
    setSpan(view, whole, first, first + width);
}

void pan(PlotView &view, const Extent &whole, double delta)
{
    // A whole view has nothing to move.
    if (isWhole(view) || !std::isfinite(delta))
        return;
    setSpan(view, whole, view.first + delta, view.end + delta);
}

void follow(PlotView &view, const Extent &before, const Extent &whole)
{
    if (isWhole(view))
        return;
    // Within a hundredth of a row or second of the newest: the span follows.
    const double slack = std::max(1e-9, (view.end - view.first) * 1e-9) + 0.01;
    if (view.end + slack < before.end)
        return;
    const double width = view.end - view.first;
    setSpan(view, whole, whole.end - width, whole.end);
}

double minWidth(PlotView::Axis axis)
{
    return axis == PlotView::Axis::Time ? 4.0 : 8.0;
}

} // namespace PlotNavigation
