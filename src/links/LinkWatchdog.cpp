/*
 * Toggles the connected and not-connected pictures as frames come and go, and restarts or stops
 * the deadline timer; when the deadline passes, the running link checks its cable first.
 */
#include "links/LinkWatchdog.h"

#include "links/CableLink.h"

#include <QLabel>
#include <QTimer>

LinkWatchdog::LinkWatchdog(const Pictures &pictures, QTimer *ConTimer, const LinkSet &links)
    : m_pictures(pictures)
    , m_deadline(ConTimer)
    , m_links(links)
{
}

void LinkWatchdog::frameArrived()
{
    m_pictures.conok->show();
    m_pictures.conokn->hide();
    // QTimer::start restarts a running timer, so the deadline always counts from the newest frame.
    m_deadline->start();
}

void LinkWatchdog::showDisconnected()
{
    m_pictures.conok->hide();
    m_pictures.conokn->show();
}

void LinkWatchdog::linkLost()
{
    m_deadline->stop();
    showDisconnected();
}

void LinkWatchdog::ConTimerTimer()
{
    m_deadline->stop();
    if (CableLink *link = m_links.active())
        link->silenceTick();
    showDisconnected();
}
