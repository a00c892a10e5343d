#pragma once

#include <QList>
#include <QObject>

// One cable's link as the window runs it. One link runs at a time: a link that has started asks
// the set to stop the others, so the buttons always show what runs. A start that fails changes
// nothing else: the link that ran goes on.
class CableLink : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isRunning() const = 0;
    // Its buttons show it running (it may wait for its device, or read nothing for this model).
    virtual bool showsRunning() const { return isRunning(); }
    // Stops the link with its own disconnect steps; its button goes up.
    virtual void stop() = 0;
    // At exit.
    virtual void takeDown()
    {
        if (isRunning())
            stop();
    }
    // The watchdog's deadline passed without a decoded frame while this link runs.
    virtual void silenceTick() { }
};

class LinkSet
{
public:
    void add(CableLink *link) { m_links.append(link); }
    // The link has started: every other link that runs, or shows itself running, stops.
    void starting(const CableLink *link)
    {
        for (CableLink *other : std::as_const(m_links)) {
            if (other != link && (other->isRunning() || other->showsRunning()))
                other->stop();
        }
    }
    // The link that runs, if any.
    CableLink *active() const
    {
        for (CableLink *link : m_links) {
            if (link->isRunning())
                return link;
        }
        return nullptr;
    }
    void takeDownAll()
    {
        for (CableLink *link : std::as_const(m_links))
            link->takeDown();
    }

private:
    QList<CableLink *> m_links;
};
