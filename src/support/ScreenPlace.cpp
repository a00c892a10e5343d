/*
 * Keeps small windows on their owner's screen. keptOnScreen clamps a frame's top left into the
 * screen's available area, and showInFront moves the window there, shows it, clamps again with the
 * real frame, then raises and activates it.
 */
#include "support/ScreenPlace.h"

#include <QScreen>
#include <QWidget>

namespace ScreenPlace {

QPoint keptOnScreen(const QRect &frame, const QWidget *owner)
{
    const QScreen *screen = owner ? owner->screen() : nullptr;
    // With no owner or screen, the frame stays where it is.
    if (!screen)
        return frame.topLeft();
    const QRect available = screen->availableGeometry();
    // Example: room 1920 from 0, frame 400 wide at 1700 gives 1520; a frame wider than the room
    // gets low.
    const auto bound = [](int low, int value, int length, int room) {
        return qBound(low, value, qMax(low, low + room - length));
    };
    return {bound(available.left(), frame.left(), frame.width(), available.width()),
            bound(available.top(), frame.top(), frame.height(), available.height())};
}

void showInFront(QWidget *window, const QWidget *owner, const std::optional<QRect> &firstPlace)
{
    if (firstPlace)
        window->move(keptOnScreen(*firstPlace, owner));
    window->show();
    // The frame is known once shown; it may push the window over the screen's edge.
    if (firstPlace)
        window->move(keptOnScreen(window->frameGeometry(), owner));
    window->raise();
    window->activateWindow();
}

} // namespace ScreenPlace
