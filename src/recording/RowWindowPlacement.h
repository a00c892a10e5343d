#pragma once

#include <QList>

// Where the grid's row window goes (see ReadingGrid): from the rows the table holds, the rows
// the grid shows, its current row and selection, and the window it has now. Pure, so that the
// grid's most intricate rule is a table of cases.
namespace RowWindowPlacement {

struct Rows
{
    int top = 0;
    int bottom = 0; // the last row, inclusive
};

struct Input
{
    int tableRows = 0; // rows the table holds
    int windowRows = 4096; // a window's length; a table of up to twice as many shows whole
    // The scroll position in rows: the first row shown, rows a page, and whether the grid is
    // at the bottom.
    int top = 0;
    int page = 1;
    bool atBottom = false;
    // The current row (-1 for none) and the selected rows, in the table's rows.
    int current = -1;
    QList<Rows> selection;
    // The window now: its first row, rows held, and whether it runs to the table's end.
    int first = 0;
    int rows = 0;
    bool open = true;
};

struct Placement
{
    enum Kind {
        WholeTable, // no window: the table shows whole
        Keep, // the window holds what it must already
        Move, // a new window, from first to end (-1: to the table's end, open)
    };
    Kind kind = WholeTable;
    int first = 0;
    int end = -1;
    // Whether the current row and the selection are in the new window; when they are not, the
    // grid puts them aside until a window holds them again.
    bool keepsHeld = true;

    friend bool operator==(const Placement &, const Placement &) = default;
};

Placement place(const Input &in);

} // namespace RowWindowPlacement
