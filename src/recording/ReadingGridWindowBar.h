#pragma once

#include "recording/ReadingGrid.h"
#include "recording/RowWindow.h"

#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

// Shared by the grid's two files (ReadingGrid.cpp, ReadingGridWindow.cpp). Not part of the API.

// While the grid holds a window of the table, the table view lays out the rows it holds and
// sees the scroll range they give; the rest of the program sees the whole table's. Between
// construction and destruction the vertical scroll bar has the window's range; whatever the
// table view changed is then taken back to the whole table, changes signalled as usual.
class ReadingGrid::WindowBar
{
public:
    explicit WindowBar(ReadingGrid &grid)
        : m_grid(grid)
        , m_bar(grid.verticalScrollBar())
    {
        m_active = grid.m_windowBarDepth++ == 0 && grid.windowed();
        if (!m_active)
            return;
        m_above = grid.m_window->first();
        m_below = grid.m_window->rowsBelow();
        m_maximum = m_bar->maximum();
        m_value = m_bar->value();
        const QSignalBlocker quiet(m_bar);
        m_bar->setRange(0, std::max(0, m_maximum - m_above - m_below));
        m_bar->setValue(m_value - m_above);
    }
    ~WindowBar()
    {
        --m_grid.m_windowBarDepth;
        if (!m_active)
            return;
        const int maximum = m_bar->maximum() + m_above + m_below;
        const int value = m_bar->value() + m_above;
        {
            const QSignalBlocker quiet(m_bar);
            m_bar->setRange(0, m_maximum);
            m_bar->setValue(m_value);
        }
        m_bar->setRange(0, maximum);
        m_bar->setValue(value);
    }
    WindowBar(const WindowBar &) = delete;
    WindowBar &operator=(const WindowBar &) = delete;

private:
    ReadingGrid &m_grid;
    QScrollBar *m_bar;
    bool m_active = false;
    int m_above = 0;
    int m_below = 0;
    int m_maximum = 0;
    int m_value = 0;
};
