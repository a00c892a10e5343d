#include "recording/GridSetup.h"

#include "recording/GridCellDelegate.h"
#include "recording/ReadingGrid.h"
#include "recording/ReadingTableModel.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QtMath>
#include <algorithm>

namespace {

// The grid's row indicator: a narrow strip of fixed width. The standard header measures the
// texts of its sections whenever the grid lays out, which costs more with every row added.
class RowIndicator : public QHeaderView
{
public:
    explicit RowIndicator(QWidget *parent)
        : QHeaderView(Qt::Vertical, parent)
    {
        setSectionResizeMode(QHeaderView::Fixed);
        setDefaultSectionSize(18);
        setFixedWidth(12);
    }
    QSize sizeHint() const override { return {12, defaultSectionSize()}; }
};

} // namespace

GridSetup::GridSetup(QTableView *grid, ReadingTableModel &model, QObject *parent)
    : QObject(parent)
    , m_grid(grid)
    , m_model(model)
{
    grid->setVerticalHeader(new RowIndicator(grid));
    QAbstractItemModel *titles = gridTable(grid);
    grid->setModel(&m_model);
    delete titles;
    grid->setItemDelegate(new GridCellDelegate(grid));
    // Every row is one text line high: the grid never measures rows, whatever their number.
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    fitTitles();
    // The "No" column fits the longest number held, measured only when that length changes.
    m_numberColumnWidth = grid->columnWidth(0);
    m_fittedNumberWidth = m_numberColumnWidth;
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, &GridSetup::fitNumberColumn);
    connect(&m_model, &QAbstractItemModel::modelReset, this, &GridSetup::fitNumberColumn);
}

void GridSetup::followNewestRow()
{
    // As a terminal does: the grid follows the newest row while the user is at the bottom, and
    // leaves the view and the selection alone while they look at older rows.
    QTableView *grid = m_grid;
    const QScrollBar *bar = grid->verticalScrollBar();
    const bool atBottom = bar->value() >= bar->maximum();
    // The scroll bars repaint once for the new row and the move to it, not once for each.
    auto *readingGrid = dynamic_cast<ReadingGrid *>(grid);
    if (readingGrid) {
        readingGrid->holdScrollBars();
        readingGrid->setFollowsAppendedRows(atBottom);
    }
    m_model.rowsAppended();
    if (atBottom) {
        const QModelIndex last = gridIndex(grid, m_model.index(m_model.rowCount() - 1, 0));
        grid->selectionModel()->setCurrentIndex(
            last, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        grid->scrollTo(last);
    }
    if (readingGrid) {
        readingGrid->setFollowsAppendedRows(false);
        readingGrid->releaseScrollBars();
    }
}

void GridSetup::fitTitles()
{
    // A column is at least as wide as its title between the header's margins.
    QTableView *grid = m_grid;
    QHeaderView *header = grid->horizontalHeader();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int i = 0; i < m_model.columnCount(); ++i) {
        const QVariant font = m_model.headerData(i, Qt::Horizontal, Qt::FontRole);
        const QFontMetricsF fm(font.isValid() ? font.value<QFont>() : header->font());
        const QString title = m_model.headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        const int needed = qCeil(fm.horizontalAdvance(title)) + 2 * margin;
        if (grid->columnWidth(i) < needed)
            grid->setColumnWidth(i, needed);
    }
}

void GridSetup::fitNumberColumn()
{
    const QString widest = m_model.widestNumber();
    if (widest.size() == m_fittedNumberLength)
        return;
    m_fittedNumberLength = int(widest.size());
    // The text as the cell shows it: the style's margins on both sides and the grid line.
    QTableView *grid = m_grid;
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    const int text = qCeil(QFontMetricsF(grid->font()).horizontalAdvance(widest));
    const int needed
        = std::max(m_numberColumnWidth, text + 2 * margin + (grid->showGrid() ? 1 : 0));
    // A width the user chose stays unless the number no longer fits in it.
    const int now = grid->columnWidth(0);
    if (now < needed || now == m_fittedNumberWidth)
        grid->setColumnWidth(0, needed);
    m_fittedNumberWidth = needed;
}
