#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

// Where a small window of the main window goes on the screen.
namespace ScreenPlace {

// The top left corner that puts a window frame on its owner's screen, as near as it can to where
// the frame is now.
QPoint keptOnScreen(const QRect &frame, const QWidget *owner);

} // namespace ScreenPlace
