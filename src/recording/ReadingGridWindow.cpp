// The grid's row window: where it goes (RowWindowPlacement), and the current row and selection
// put aside while the window does not hold them. The grid's view, layout and painting are in
// ReadingGrid.cpp.
#include "recording/ReadingGrid.h"
#include "recording/ReadingGridWindowBar.h"
#include "recording/RowWindow.h"
#include "recording/RowWindowPlacement.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <algorithm>

bool ReadingGrid::windowed() const
{
    return m_window->first() > 0 || m_window->rowsBelow() > 0;
}

void ReadingGrid::fitWindow()
{
    QAbstractItemModel *table = m_window->table();
    if (m_windowBarDepth > 0 || !table)
        return;
    // A current row or selection the user made since the last ones were put aside replaces
    // them.
    if (currentIndex().isValid() || (selectionModel() && selectionModel()->hasSelection()))
        m_aside = {};
    const QScrollBar *bar = verticalScrollBar();
    const QHeaderView *header = verticalHeader();
    // A window needs rows of their own height each, in their order, shown a row a step.
    if (verticalScrollMode() != QAbstractItemView::ScrollPerItem || bar->maximum() <= 0
        || header->hiddenSectionCount() > 0 || header->sectionsMoved()) {
        showWholeTable();
        return;
    }
    RowWindowPlacement::Input in;
    in.tableRows = table->rowCount();
    in.windowRows = m_windowRows;
    in.top = bar->value();
    in.page = bar->pageStep();
    in.atBottom = bar->value() == bar->maximum();
    const Aside held = heldRows();
    in.current = held.current;
    for (const Aside::Rows &range : held.selection)
        in.selection.append({range.top, range.bottom});
    in.first = m_window->first();
    in.rows = m_window->rowCount();
    in.open = m_window->isOpen();
    const RowWindowPlacement::Placement placement = RowWindowPlacement::place(in);
    switch (placement.kind) {
    case RowWindowPlacement::Placement::WholeTable:
        showWholeTable();
        return;
    case RowWindowPlacement::Placement::Keep:
        takeBackAside();
        return;
    case RowWindowPlacement::Placement::Move:
        if (!placement.keepsHeld)
            putAside();
        moveWindow(placement.first, placement.end);
        takeBackAside();
        return;
    }
}

ReadingGrid::Aside ReadingGrid::heldRows() const
{
    if (m_aside.current >= 0 || !m_aside.selection.isEmpty())
        return m_aside;
    Aside held;
    if (currentIndex().isValid()) {
        held.current = m_window->tableRow(currentIndex().row());
        held.column = currentIndex().column();
    }
    if (selectionModel()) {
        for (const QItemSelectionRange &range : selectionModel()->selection())
            held.selection.append({m_window->tableRow(range.top()),
                                   m_window->tableRow(range.bottom()), range.left(),
                                   range.right()});
    }
    return held;
}

int ReadingGrid::currentTableRow() const
{
    return heldRows().current;
}

QList<int> ReadingGrid::selectedTableRows() const
{
    QList<int> rows;
    for (const Aside::Rows &range : heldRows().selection)
        for (int row = range.top; row <= range.bottom; ++row)
            if (!rows.contains(row))
                rows.append(row);
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ReadingGrid::putAside()
{
    // The current row and the selection leave the window with the rows they are on: they are
    // kept here, in the table's rows, until the window holds those rows again. None of them
    // shows meanwhile.
    if (m_aside.current >= 0 || !m_aside.selection.isEmpty())
        return;
    m_aside = heldRows();
    if (selectionModel())
        selectionModel()->clear();
}

void ReadingGrid::takeBackAside()
{
    if ((m_aside.current < 0 && m_aside.selection.isEmpty()) || !selectionModel())
        return;
    const int first = m_window->first();
    const int end = first + m_window->rowCount();
    const auto inWindow = [&](int row) {
        return row >= first && row < end;
    };
    if (m_aside.current >= 0 && !inWindow(m_aside.current))
        return;
    for (const Aside::Rows &range : m_aside.selection)
        if (!inWindow(range.top) || !inWindow(range.bottom))
            return;
    const Aside aside = std::exchange(m_aside, {});
    // As they were: the grid does not scroll to the current row.
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    QItemSelection selection;
    for (const Aside::Rows &range : aside.selection)
        selection.select(m_window->index(range.top - first, range.left),
                         m_window->index(range.bottom - first, range.right));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (aside.current >= 0)
        selectionModel()->setCurrentIndex(m_window->index(aside.current - first, aside.column),
                                          QItemSelectionModel::NoUpdate);
    setAutoScroll(scrolls);
}

void ReadingGrid::moveWindow(int first, int end)
{
    if (m_windowBarDepth > 0)
        return;
    m_movingWindow = true;
    m_window->setSpan(first, end);
    m_movingWindow = false;
    // The rows shown stay where they are: the row header's offset is taken from the scroll bar,
    // as the table view does, and the grid repaints what it shows.
    {
        const WindowBar span(*this);
        QHeaderView *rows = verticalHeader();
        const QScrollBar *bar = verticalScrollBar();
        if (bar->maximum() > 0 && bar->value() == bar->maximum())
            rows->setOffsetToLastSection();
        else
            rows->setOffsetToSectionPosition(bar->value());
    }
    viewport()->update();
    verticalHeader()->viewport()->update();
}

void ReadingGrid::showWholeTable()
{
    if (windowed())
        moveWindow(0, -1);
    takeBackAside();
}

QModelIndex ReadingGrid::heldCurrentIndex()
{
    if (m_aside.current >= 0 || !m_aside.selection.isEmpty())
        showWholeTable();
    return currentIndex();
}

void ReadingGrid::focusInEvent(QFocusEvent *event)
{
    // The table view picks a current row on focus when it has none.
    if (m_aside.current >= 0 || !m_aside.selection.isEmpty())
        showWholeTable();
    QTableView::focusInEvent(event);
}

void ReadingGrid::rowsAddedBelow(int rows)
{
    // Rows added below the window lengthen the scroll range only, as they would the table
    // view's; the scroll bar shows already.
    QScrollBar *bar = verticalScrollBar();
    holdScrollBars();
    {
        const QSignalBlocker quiet(bar);
        bar->setMaximum(bar->maximum() + rows);
    }
    releaseScrollBars();
}
