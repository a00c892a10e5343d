#pragma once

#include <QObject>

class LinkSet;
class QLabel;
class QTimer;

// Shows whether frames arrive: every decoded frame shows the connected picture and moves the
// deadline on; a deadline reached without one shows the not-connected picture, after asking the
// running link whether its cable still delivers. Nothing runs between frames or while no frame
// comes: the deadline is a single-shot timer that each frame starts afresh.
class LinkWatchdog : public QObject
{
    Q_OBJECT
public:
    struct Pictures
    {
        QLabel *conok = nullptr;
        QLabel *conokn = nullptr;
    };

    // The silence after the last frame that counts as no link: three of the meter's display
    // updates at its fastest.
    static constexpr int SilenceMs = 300;

    // `ConTimer` is the deadline: single-shot, SilenceMs, connected to ConTimerTimer.
    LinkWatchdog(const Pictures &pictures, QTimer *ConTimer, const LinkSet &links);

    // A frame reached the decoder.
    void frameArrived();
    void showDisconnected();
    // The running link lost its device: not connected at once, and no deadline pending.
    void linkLost();
    // The deadline: SilenceMs without a frame.
    void ConTimerTimer();

private:
    Pictures m_pictures;
    QTimer *m_deadline;
    const LinkSet &m_links;
};
