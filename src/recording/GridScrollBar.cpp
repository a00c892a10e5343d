#include "recording/GridScrollBar.h"

#include "support/BandedCopy.h"

#include <QEvent>
#include <QStyleOptionSlider>

GridScrollBar::Look GridScrollBar::look() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
        option.state, minimum() == maximum()};
}

void GridScrollBar::hold()
{
    if (m_holds++ > 0)
        return;
    m_held = look();
    // The attribute alone: setUpdatesEnabled() would repaint on release whatever changed.
    m_disabledByHold = updatesEnabled();
    if (m_disabledByHold)
        setAttribute(Qt::WA_UpdatesDisabled, true);
}

void GridScrollBar::release()
{
    if (--m_holds > 0 || !m_disabledByHold)
        return;
    setAttribute(Qt::WA_UpdatesDisabled, false);
    if (look() != m_held)
        update();
}

GridScrollBar::GridScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool GridScrollBar::event(QEvent *event)
{
    const bool done = QScrollBar::event(event);
    // The style paints every pixel of the bar: the grid and the window beneath it need no
    // painting first when the handle moves. Styles turn this off as they polish a scroll bar,
    // so it is turned on again after them.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        setAttribute(Qt::WA_OpaquePaintEvent);
    return done;
}

void GridScrollBar::paintEvent(QPaintEvent *event)
{
    // The style fills the groove and handle whole: a bar this tall would go to the raster
    // engine's thread pool.
    BandedCopy::paintInBands(*this, [&] { QScrollBar::paintEvent(event); });
}
