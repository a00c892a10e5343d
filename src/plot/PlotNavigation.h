#pragma once

#include "plot/PlotFrame.h"

// How the window's plot moves: zooming about a point, panning, showing everything and
// following new rows, as arithmetic on a PlotView's span. Spans never reach past the whole
// recording; one that would cover it all becomes the whole view (first == end), which goes on
// growing with the recording.
namespace PlotNavigation {

struct Extent
{
    double first = 0;
    double end = 0;
    double width() const { return end - first; }
};

inline bool isWhole(const PlotView &view)
{
    return !(view.end > view.first);
}

// The span the view shows of a recording spanning whole.
Extent shown(const PlotView &view, const Extent &whole);

// Scales the span by factor (below 1 zooms in) about the position at, which stays where it is
// on screen; no narrower than minWidth.
void zoom(PlotView &view, const Extent &whole, double at, double factor, double minWidth);

// Moves the span by delta positions, stopping at the recording's ends.
void pan(PlotView &view, const Extent &whole, double delta);

// The recording grew from before to whole: a zoomed span that reached the newest rows moves on
// with them, keeping its width; any other stays where it is.
void follow(PlotView &view, const Extent &before, const Extent &whole);

// The narrowest span shown: a few rows, or a few seconds.
double minWidth(PlotView::Axis axis);

} // namespace PlotNavigation
