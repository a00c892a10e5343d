#include "recording/ReadingGrid.h"

#include "recording/GridScrollBar.h"
#include "recording/GridTitles.h"
#include "recording/ReadingGridWindowBar.h"
#include "recording/RowWindow.h"
#include "support/BandedCopy.h"
#include "support/RasterPainter.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionSlider>

ReadingGrid::ReadingGrid(QWidget *parent)
    : QTableView(parent)
{
    m_rowsBar = new GridScrollBar(Qt::Vertical, this);
    m_columnsBar = new GridScrollBar(Qt::Horizontal, this);
    setVerticalScrollBar(m_rowsBar);
    setHorizontalScrollBar(m_columnsBar);
    setHorizontalHeader(new GridTitles(this));
    // The lines between the cells are drawn by the grid: the table view strokes each with a pen,
    // the costliest part of a new row's repaint, where a solid line one pixel wide is a filled
    // rectangle. The view's own lines are turned off by their pen alone, so the cells still leave
    // them their pixel.
    m_lineStyle = gridStyle();
    setGridStyle(Qt::NoPen);
    m_window = new RowWindow(this);
    m_window->onRowsBelow = [this](int rows) {
        rowsAddedBelow(rows);
    };
    // A new table (Open, New) drops rows put aside; a window moved apart from where it was
    // is a reset too, and keeps them.
    connect(m_window, &QAbstractItemModel::modelReset, this, [this] {
        if (!m_movingWindow)
            m_aside = {};
    });
    connect(m_window, &QAbstractItemModel::layoutAboutToBeChanged, this,
            [this] { m_pending = Pending::Everything; });
    // The row header repaints all it shows when it gains rows; rows added at the end change
    // none of the rows shown, and the layout repaints the new ones where they show. The header
    // is held until every receiver of the new rows has had them: a header set on the grid after
    // its model hears of them after the grid does.
    connect(m_window, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &under, int first) {
                QWidget *rows = verticalHeader()->viewport();
                if (under.isValid() || m_pending == Pending::Everything
                    || first != m_window->rowCount() || !rows->updatesEnabled())
                    return;
                rows->setAttribute(Qt::WA_UpdatesDisabled, true);
                m_rowHeaderHeld = true;
                connect(m_window, &QAbstractItemModel::rowsInserted, this,
                        &ReadingGrid::releaseRowHeader, Qt::SingleShotConnection);
            });
}

void ReadingGrid::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    if (showGrid() && m_lineStyle != Qt::NoPen)
        paintGridLines(event->region());
}

void ReadingGrid::paintGridLines(const QRegion &region)
{
    // Where the table view puts its lines: below each row and right of each column shown in each
    // rectangle of the region, across the rectangle cut to the cells' extent (and none along the
    // top or the side where a header is hidden).
    const QHeaderView *rows = verticalHeader();
    const QHeaderView *columns = horizontalHeader();
    if (columns->count() == 0 || rows->count() == 0 || !itemDelegate())
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor colour
        = QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    const bool rightToLeft = isRightToLeft();
    const int cellsRight = columns->length() - columns->offset() - (rightToLeft ? 0 : 1);
    const int cellsBottom = rows->length() - rows->offset() - 1;

    QPainter painter(viewport());
    const bool filled = m_lineStyle == Qt::SolidLine && paintsRasterUnscaled(painter);
    painter.setPen(QPen(colour, 1, m_lineStyle));
    // A line from one point to another, both ends included, as the pen draws it.
    const auto line = [&](int x1, int y1, int x2, int y2) {
        if (filled)
            painter.fillRect(QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                                   QPoint(std::max(x1, x2), std::max(y1, y2))),
                             colour);
        else
            painter.drawLine(x1, y1, x2, y2);
    };

    for (QRect dirty : region) {
        dirty.setBottom(std::min(dirty.bottom(), cellsBottom));
        if (rightToLeft)
            dirty.setLeft(std::max(dirty.left(), viewport()->width() - cellsRight));
        else
            dirty.setRight(std::min(dirty.right(), cellsRight));
        int left = columns->visualIndexAt(dirty.left());
        int right = columns->visualIndexAt(dirty.right());
        if (rightToLeft)
            std::swap(left, right);
        if (left == -1)
            left = 0;
        if (right == -1)
            right = columns->count() - 1;
        int bottom = rows->visualIndexAt(dirty.bottom());
        if (bottom == -1)
            bottom = rows->count() - 1;
        int top = 0;
        if (alternatingRowColors() && rows->sectionsHidden()) {
            const int offset = rows->offset();
            for (int y = 0; (y += rows->sectionSize(top)) <= offset && top < bottom; ++top) { }
        } else {
            top = rows->visualIndexAt(dirty.top());
        }
        if (top == -1 || top > bottom)
            continue;
        while (bottom > 0 && rows->isSectionHidden(rows->logicalIndex(bottom)))
            --bottom;
        for (int visual = top; visual <= bottom; ++visual) {
            const int row = rows->logicalIndex(visual);
            if (rows->isSectionHidden(row))
                continue;
            const int y = rowViewportPosition(row) + rowHeight(row) - 1;
            line(dirty.left(), y, dirty.right(), y);
        }
        for (int visual = left; visual <= right; ++visual) {
            const int column = columns->logicalIndex(visual);
            if (columns->isSectionHidden(column))
                continue;
            const int x
                = columnViewportPosition(column) + (rightToLeft ? 0 : columnWidth(column) - 1);
            line(x, dirty.top(), x, dirty.bottom());
        }
    }
}

void ReadingGrid::releaseRowHeader()
{
    if (!m_rowHeaderHeld)
        return;
    verticalHeader()->viewport()->setAttribute(Qt::WA_UpdatesDisabled, false);
    m_rowHeaderHeld = false;
}

QModelIndex gridIndex(QTableView *grid, const QModelIndex &tableIndex)
{
    auto *readingGrid = dynamic_cast<ReadingGrid *>(grid);
    return readingGrid ? readingGrid->viewIndex(tableIndex) : tableIndex;
}

QModelIndex gridCurrentIndex(QTableView *grid)
{
    auto *readingGrid = dynamic_cast<ReadingGrid *>(grid);
    return readingGrid ? readingGrid->heldCurrentIndex() : grid->currentIndex();
}

QAbstractItemModel *gridTable(QTableView *grid)
{
    auto *readingGrid = dynamic_cast<ReadingGrid *>(grid);
    return readingGrid ? readingGrid->tableModel() : grid->model();
}

QAbstractItemModel *ReadingGrid::tableModel() const
{
    return m_window->table();
}

int ReadingGrid::tableRow(int row) const
{
    return m_window->tableRow(row);
}

QModelIndex ReadingGrid::viewIndex(const QModelIndex &tableIndex)
{
    if (tableIndex.model() == m_window)
        return tableIndex;
    if (tableIndex.isValid() && !m_window->windowIndex(tableIndex).isValid())
        showWholeTable();
    return m_window->windowIndex(tableIndex);
}

void ReadingGrid::setModel(QAbstractItemModel *model)
{
    m_pending = Pending::Everything;
    m_window->setTable(model);
    QTableView::setModel(m_window);
}

void ReadingGrid::setRootIndex(const QModelIndex &index)
{
    m_pending = Pending::Everything;
    QTableView::setRootIndex(index);
}

void ReadingGrid::reset()
{
    m_pending = Pending::Everything;
    QTableView::reset();
}

bool ReadingGrid::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::ApplicationFontChange:
        m_pending = Pending::Everything;
        break;
    default:
        break;
    }
    return QTableView::event(event);
}

void ReadingGrid::rowsInserted(const QModelIndex &parent, int start, int end)
{
    const bool atEnd = !parent.isValid() && model() && end == model()->rowCount() - 1;
    if (m_pending == Pending::Nothing && atEnd) {
        m_pending = Pending::Appended;
        m_firstAppended = start;
    } else if (m_pending == Pending::Appended && atEnd) {
        m_firstAppended = std::min(m_firstAppended, start);
    } else {
        m_pending = Pending::Everything;
    }
    QTableView::rowsInserted(parent, start, end);
}

void ReadingGrid::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    m_pending = Pending::Everything;
    QTableView::rowsAboutToBeRemoved(parent, start, end);
}

void ReadingGrid::updateGeometries()
{
    // A longer table can move the rows' offset (at the bottom, the last row ends at the grid's
    // bottom edge; one row more and the top row starts at the top edge): the cells shown move
    // with it, as when the grid scrolls.
    const QPoint before(horizontalHeader()->offset(), verticalHeader()->offset());
    holdScrollBars();
    if (!m_laysOutAppended || !fitRowRange()) {
        const WindowBar span(*this);
        QTableView::updateGeometries();
    }
    releaseScrollBars();
    moveCells(before);
}

void ReadingGrid::setFollowsAppendedRows(bool follows)
{
    m_followsAppended = follows;
    fitWindow();
}

void ReadingGrid::scrollContentsBy(int dx, int dy)
{
    // Scrolled to rows outside the window: the window moves to them.
    if (windowed() && m_windowBarDepth == 0) {
        const QScrollBar *bar = verticalScrollBar();
        const int first = m_window->first();
        const int end = first + m_window->rowCount();
        if (bar->value() < first
            || (m_window->rowsBelow() > 0 && bar->value() + bar->pageStep() >= end))
            fitWindow();
    }
    const WindowBar span(*this);
    QTableView::scrollContentsBy(dx, dy);
}

QModelIndex ReadingGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // From a row shown, a step or a page stays in the window, which holds a page either side
    // of the rows shown (scrollTo moves it on); the keys to the ends and moves from a row out
    // of sight go through the whole table.
    bool near = false;
    switch (cursorAction) {
    case MoveUp:
    case MoveDown:
    case MovePageUp:
    case MovePageDown:
    case MoveLeft:
    case MoveRight:
    case MoveNext:
    case MovePrevious:
        near = !(modifiers & Qt::ControlModifier) && currentIndex().isValid()
            && viewport()->rect().intersects(visualRect(currentIndex()));
        break;
    default:
        break;
    }
    if (!near)
        showWholeTable();
    return QTableView::moveCursor(cursorAction, modifiers);
}

void ReadingGrid::moveCells(QPoint offsetsBefore)
{
    const QPoint moved
        = QPoint(horizontalHeader()->offset(), verticalHeader()->offset()) - offsetsBefore;
    if (!moved.isNull())
        viewport()->scroll(isRightToLeft() ? moved.x() : -moved.x(), -moved.y());
}

bool ReadingGrid::fitRowRange()
{
    // The table view's own layout also places the headers and the corner and lays out the
    // scroll area, which repaints the scroll bars each time. Rows appended change none of that
    // once the rows are longer than the grid is high (the vertical scroll bar shows already):
    // only the vertical scroll range, figured as the table view does.
    QHeaderView *rows = verticalHeader();
    QScrollBar *bar = verticalScrollBar();
    const int height = viewport()->height();
    if (bar->maximum() <= 0 || height <= 0 || rows->length() <= maximumViewportSize().height())
        return false;
    const int count = rows->count();
    int inView = 0;
    for (int used = 0, visual = count - 1; visual >= 0; --visual) {
        const int logical = rows->logicalIndex(visual);
        if (rows->isSectionHidden(logical))
            continue;
        used += rows->sectionSize(logical);
        if (used > height)
            break;
        ++inView;
    }
    inView = std::max(inView, 1);
    const int shown
        = m_window->first() + count + m_window->rowsBelow() - rows->hiddenSectionCount();
    const int maximum = verticalScrollMode() == QAbstractItemView::ScrollPerItem
        ? shown - inView
        : rows->length() - height;
    // A longer range leaves the scroll bar shown as it is: the scroll area need not hear of it
    // (it would lay itself out again, repainting both scroll bars).
    const QSignalBlocker quiet(maximum >= bar->maximum() && bar->minimum() == 0 ? bar : nullptr);
    if (verticalScrollMode() == QAbstractItemView::ScrollPerItem) {
        bar->setRange(0, maximum);
        bar->setPageStep(inView);
        if (inView >= shown)
            rows->setOffset(0);
        bar->setSingleStep(1);
    } else {
        bar->setPageStep(height);
        bar->setRange(0, maximum);
        bar->setSingleStep(std::max(height / (inView + 1), 2));
    }
    QAbstractItemView::updateGeometries();
    return true;
}

void ReadingGrid::doItemsLayout()
{
    if (m_pending != Pending::Appended) {
        m_pending = Pending::Nothing;
        {
            const WindowBar span(*this);
            QTableView::doItemsLayout();
        }
        // Rows appended meanwhile may have left the row header unpainted.
        verticalHeader()->viewport()->update();
        return;
    }
    m_pending = Pending::Nothing;
    // The rows above stay where they are: only the scroll range grows, and the new rows show
    // below the old ones where the grid has room for them.
    QHeaderView *rows = verticalHeader();
    QScrollBar *bar = verticalScrollBar();
    const bool follow = m_followsAppended && bar->value() == bar->maximum();
    QPoint before(horizontalHeader()->offset(), rows->offset());
    m_laysOutAppended = true;
    updateGeometries();
    m_laysOutAppended = false;
    if (follow && bar->value() < bar->maximum()) {
        // The table view moves the rows' offset and the cells with the scroll bar.
        bar->setValue(bar->maximum());
        before = QPoint(horizontalHeader()->offset(), rows->offset());
    }
    // The rows' offset as the table view sets it: at the bottom, the last row ends at the
    // grid's bottom edge.
    if (verticalScrollMode() != QAbstractItemView::ScrollPerItem)
        rows->setOffset(bar->value());
    else if (bar->maximum() > 0 && bar->value() == bar->maximum())
        rows->setOffsetToLastSection();
    else
        rows->setOffsetToSectionPosition(bar->value() - m_window->first());
    moveCells(before);
    const int top = std::max(0, rowViewportPosition(m_firstAppended));
    if (top < viewport()->height()) {
        viewport()->update(0, top, viewport()->width(), viewport()->height() - top);
        rows->viewport()->update(0, top, rows->viewport()->width(),
                                 rows->viewport()->height() - top);
    }
}

void ReadingGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    holdScrollBars();
    if (!windowed()) {
        QTableView::scrollTo(index, hint);
        releaseScrollBars();
        return;
    }
    const QPersistentModelIndex kept(index);
    if (index.isValid() && index.model() == m_window) {
        // The window holds the row and a page either side of it, or the whole table shows.
        const QScrollBar *bar = verticalScrollBar();
        const int row = m_window->tableRow(index.row());
        const int page = std::max(bar->pageStep(), 1);
        if ((row - page < m_window->first() && m_window->first() > 0)
            || (row + page >= m_window->first() + m_window->rowCount()
                && m_window->rowsBelow() > 0))
            showWholeTable();
    }
    if (windowed()) {
        // Laid out first: the table view would figure the move from the rows as they were.
        executeDelayedItemsLayout();
        const WindowBar span(*this);
        QTableView::scrollTo(kept, hint);
    } else {
        QTableView::scrollTo(kept, hint);
    }
    releaseScrollBars();
}

void ReadingGrid::holdScrollBars()
{
    m_rowsBar->hold();
    m_columnsBar->hold();
}

void ReadingGrid::releaseScrollBars()
{
    m_columnsBar->release();
    m_rowsBar->release();
}
