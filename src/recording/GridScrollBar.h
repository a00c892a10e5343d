#pragma once

#include <QScrollBar>
#include <QStyle>

// A scroll bar that the grid can change without a repaint where it would look the same: a
// longer table moves the handle by less than a pixel most of the time.
class GridScrollBar : public QScrollBar
{
public:
    GridScrollBar(Qt::Orientation orientation, QWidget *parent);

    // Between hold and release the scroll bar takes changes without repainting; release repaints
    // it if it now looks different.
    void hold();
    void release();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Look
    {
        QRect handle;
        QStyle::State state;
        bool empty = false; // no range: the style draws no handle
        bool operator==(const Look &) const = default;
    };
    Look look() const;

    Look m_held;
    int m_holds = 0;
    bool m_disabledByHold = false;
};
