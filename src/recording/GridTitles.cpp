/*
 * Clickable, highlighting horizontal column titles; with highlighting off, a selection change
 * gives an empty region, so no title repaints.
 */
#include "recording/GridTitles.h"

GridTitles::GridTitles(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    // As the table view's own titles.
    setSectionsClickable(true);
    setHighlightSections(true);
}

QRegion GridTitles::visualRegionForSelection(const QItemSelection &selection) const
{
    return highlightSections() ? QHeaderView::visualRegionForSelection(selection) : QRegion();
}
