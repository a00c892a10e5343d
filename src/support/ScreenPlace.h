#pragma once

#include <QPoint>
#include <QRect>
#include <optional>

class QWidget;

// Where a small window of the main window goes on the screen.
namespace ScreenPlace {

// The top left corner that puts a window frame on its owner's screen, as near as it can to where
// the frame is now.
QPoint keptOnScreen(const QRect &frame, const QWidget *owner);

// Shows a window of the owner in front: the first time at firstPlace (a frame of the window's
// size) kept on the owner's screen, afterwards where it was left. Pass no place after the first.
void showInFront(QWidget *window, const QWidget *owner, const std::optional<QRect> &firstPlace);

} // namespace ScreenPlace
