#pragma once

#include <QObject>

class QTableView;
class ReadingTableModel;

// The reading grid set up around the table model: a narrow row indicator of fixed-height rows,
// the cells' painter, columns at least as wide as their titles, a "No" column that fits the
// longest number held (measured only when that length changes), and the grid following the
// newest row while the user is at the bottom.
class GridSetup : public QObject
{
public:
    GridSetup(QTableView *grid, ReadingTableModel &model, QObject *parent = nullptr);

    // The table has gained rows: the grid takes them in, and follows them when at the bottom.
    void followNewestRow();

private:
    void fitTitles();
    void fitNumberColumn();

    QTableView *m_grid;
    ReadingTableModel &m_model;
    int m_numberColumnWidth = 0; // as designed: the least the "No" column is given
    int m_fittedNumberWidth = 0; // the width last fitted to the numbers
    int m_fittedNumberLength = 0;
};
