#include "recording/RowWindowPlacement.h"

#include <algorithm>

namespace RowWindowPlacement {

Placement place(const Input &in)
{
    if (in.tableRows <= 2 * in.windowRows)
        return {};
    // The rows the window must hold: those shown and a page either side, the rows to the end
    // at the bottom; and the current row and the selection if they fit with them.
    const int page = std::max(in.page, 1);
    int from = std::max(0, in.top - page);
    int to = in.atBottom ? in.tableRows : std::min(in.tableRows, in.top + 2 * page + 1);
    if (to - from > in.windowRows)
        return {};
    int keptFrom = from;
    int keptTo = to;
    if (in.current >= 0) {
        keptFrom = std::min(keptFrom, in.current);
        keptTo = std::max(keptTo, in.current + 1);
    }
    for (const Rows &range : in.selection) {
        keptFrom = std::min(keptFrom, range.top);
        keptTo = std::max(keptTo, range.bottom + 1);
    }
    const bool keepsHeld = keptTo - keptFrom <= in.windowRows;
    if (keepsHeld) {
        from = keptFrom;
        to = keptTo;
    }
    const int end = in.first + in.rows;
    if (in.first <= from && (in.open || end >= to) && end - in.first <= 2 * in.windowRows)
        return {Placement::Keep, in.first, in.open ? -1 : end, true};
    // A window around them, running to the table's end when it gets there.
    int newFirst = std::max(0, from - (in.windowRows - (to - from)) / 2);
    int newEnd = newFirst + in.windowRows;
    if (in.atBottom || newEnd >= in.tableRows) {
        newFirst = std::min(newFirst, in.tableRows - in.windowRows);
        newEnd = -1;
    }
    return {Placement::Move, newFirst, newEnd, keepsHeld};
}

} // namespace RowWindowPlacement
