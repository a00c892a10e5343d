#pragma once

#include <QHeaderView>

// The grid's column titles. Unless they highlight the selected columns, a new selected row
// leaves them as they are.
class GridTitles : public QHeaderView
{
public:
    explicit GridTitles(QWidget *parent = nullptr);

protected:
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
};
