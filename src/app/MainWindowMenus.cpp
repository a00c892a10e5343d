// The menu bar and the timers of the window.

#include "app/MainWindow.h"
#include "links/LinkWatchdog.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace {

// The object name identifies the action and may differ from the shown caption; for example "COM11"
// carries the caption "COM1".
QAction *item(QMenu *menu, const QString &name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
}

QAction *tickItem(QMenu *menu, const QString &name, const QString &caption, bool ticked)
{
    QAction *a = item(menu, name, caption);
    a->setCheckable(true);
    a->setChecked(ticked);
    return a;
}

// The object name is set on both the menu and its title action, e.g. "Connect1" and
// "Connect1Action". Visibility is set on the title action, so a hidden menu still exists with all
// its items.
QMenu *menu(QMenuBar *bar, const QString &name, const QString &caption, bool visible)
{
    QMenu *m = bar->addMenu(caption);
    m->setObjectName(name);
    m->menuAction()->setObjectName(name + u"Action"_qs);
    m->menuAction()->setVisible(visible);
    return m;
}

// The owner is the Qt parent and deletes the timer. The interval is in milliseconds, and the timer
// starts only when running is true.
QTimer *timer(QObject *owner, const QString &name, int interval, bool running)
{
    auto *t = new QTimer(owner);
    t->setObjectName(name);
    t->setInterval(interval);
    // Coarse timers fire on shared boundaries (with the serial poll too): fewer wake-ups.
    t->setTimerType(Qt::CoarseTimer);
    if (running)
        t->start();
    return t;
}

} // namespace

void MainWindow::buildMenus()
{
    FormControls &c = m_controls;
    QMenuBar *bar = menuBar();
    // The menu bar stays inside the window instead of moving to a platform-wide bar.
    bar->setNativeMenuBar(false);

    QMenu *comSetup = menu(bar, u"ComSetup1"_qs, u"ComSetup"_qs, false);
    c.serial.ComSetup1 = comSetup;
    // Ticks follow the selected port; they are set by the serial link, not by the menu itself.
    c.serial.portItems[0] = tickItem(comSetup, u"COM11"_qs, u"COM1"_qs, true);
    c.serial.portItems[1] = tickItem(comSetup, u"COM21"_qs, u"COM2"_qs, false);
    c.serial.portItems[2] = tickItem(comSetup, u"COM31"_qs, u"COM3"_qs, false);
    c.serial.portItems[3] = tickItem(comSetup, u"COM41"_qs, u"COM4"_qs, false);

    // START is ticked and STOP is disabled at first, so only starting is offered.
    c.menus.Connect1 = menu(bar, u"Connect1"_qs, u"Connect"_qs, false);
    c.serial.START1 = tickItem(c.menus.Connect1, u"START1"_qs, u"START"_qs, true);
    c.serial.STOP1 = tickItem(c.menus.Connect1, u"STOP1"_qs, u"STOP"_qs, false);
    c.serial.STOP1->setEnabled(false);

    // An empty-caption menu with no items, shown in the bar.
    menu(bar, u"Blank1"_qs, QString(), true);

    QMenu *graphic = menu(bar, u"Graphic1"_qs, u"Graphic"_qs, false);
    c.menus.Graphic1 = graphic;
    c.menus.First1 = item(graphic, u"First1"_qs, u"First"_qs);
    c.menus.Previous1 = item(graphic, u"Previous1"_qs, u"Previous"_qs);
    c.menus.Next1 = item(graphic, u"Next1"_qs, u"Next"_qs);
    c.menus.Last1 = item(graphic, u"Last1"_qs, u"Last"_qs);
    graphic->addSeparator();
    // This item is not kept in the controls; it can be found only by its object name.
    item(graphic, u"GraphicNew1"_qs, u"New"_qs);
    c.menus.GraphicSave1 = item(graphic, u"GraphicSave1"_qs, u"Save"_qs);
    graphic->addSeparator();
    c.chart.Fill1 = tickItem(graphic, u"Fill1"_qs, u"Fill"_qs, true);

    QMenu *record = menu(bar, u"Record1"_qs, u"Record"_qs, true);
    c.menus.Record1 = record;
    c.menus.RecordNew1 = item(record, u"RecordNew1"_qs, u"New"_qs);
    // The Record menu itself is visible, but its New and Save items and its separator are hidden,
    // so only the limit ticks show.
    c.menus.RecordNew1->setVisible(false);
    c.menus.RecordSave1 = item(record, u"RecordSave1"_qs, u"Save"_qs);
    c.menus.RecordSave1->setVisible(false);
    record->addSeparator()->setVisible(false);
    // N10001 .. N1000001 and limitess.
    std::array<QAction *, 6> &limits = c.recorder.limitItems;
    limits[0] = tickItem(record, u"N10001"_qs, u"1000"_qs, false);
    limits[1] = tickItem(record, u"N50001"_qs, u"5000"_qs, false);
    // Only the 10000 limit starts ticked.
    limits[2] = tickItem(record, u"N100001"_qs, u"10000"_qs, true);
    limits[3] = tickItem(record, u"N500001"_qs, u"50000"_qs, false);
    limits[4] = tickItem(record, u"N1000001"_qs, u"100000"_qs, false);
    limits[5] = tickItem(record, u"limitess"_qs, u"limitless"_qs, false);

    menu(bar, u"Blank2"_qs, QString(), true);

    // Exit is an action placed directly on the bar, not inside a menu, and it starts hidden.
    c.menus.EXIT1 = bar->addAction(u"Exit"_qs);
    c.menus.EXIT1->setObjectName(u"EXIT1"_qs);
    c.menus.EXIT1->setVisible(false);
}

void MainWindow::buildTimers()
{
    FormControls &c = m_controls;
    // The link watchdog's deadline, started by each frame: nothing ticks while no frame comes.
    c.ConTimer = timer(this, u"ConTimer"_qs, LinkWatchdog::SilenceMs, false);
    // Single-shot is set after creation; since the timer is not started here, it fires at most
    // once per start.
    c.ConTimer->setSingleShot(true);
    // One tick per second of sampling.
    c.sampling.Trecord = c.recorder.Trecord = timer(this, u"Trecord"_qs, 1000, false);
    // None of these three is started here. Timer1 ticks every 10 ms and Timer2 once a second.
    c.bridge.Timer1 = timer(this, u"Timer1"_qs, 10, false);
    c.chart.Timer2 = timer(this, u"Timer2"_qs, 1000, false);
}
