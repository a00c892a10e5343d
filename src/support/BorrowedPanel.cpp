/*
 * Lends controls that live elsewhere in the main window to a separate top-level window and returns
 * them afterwards. addRow only records each control with the row layout it will join; open() then
 * captures each control's parent, geometry and visibility, moves it into its row and shows the
 * panel, placing it on first opening only. giveBack() undoes that from the captured values, and
 * m_borrowed keeps borrowing and giving back strictly alternating, so neither runs twice in a row.
 * The destructor and non-spontaneous hides both give back.
 */
#include "support/BorrowedPanel.h"

#include "support/ScreenPlace.h"

#include <QBoxLayout>
#include <QHideEvent>
#include <QLabel>

// Qt::Window makes this widget a window on screen while the owner stays its parent, so it is
// destroyed with the owner.
BorrowedPanel::BorrowedPanel(const QString &title, QWidget *owner)
    : QWidget(owner, Qt::Window)
{
    setWindowTitle(title);
    // The controls keep the owner's font and colours, which a window of its own would not take.
    setAttribute(Qt::WA_WindowPropagation);
    m_rows = new QVBoxLayout(this);
}

BorrowedPanel::~BorrowedPanel()
{
    // Borrowed controls are children of the panel while open; giving them back first keeps them
    // from being destroyed with it.
    giveBack();
}

void BorrowedPanel::addRow(const QList<QWidget *> &controls, const QString &caption)
{
    auto *row = new QHBoxLayout;
    m_rows->addLayout(row);
    if (!caption.isEmpty()) {
        auto *label = new QLabel(caption, this);
        // A minimum width of 70 px gives the captions a common width, so the controls of captioned
        // rows start at the same x unless a caption is longer.
        label->setMinimumWidth(70);
        row->addWidget(label);
    }
    // Home, place and visibility are left empty here and captured in open(), so they reflect the
    // control as it is when borrowed.
    for (QWidget *c : controls)
        m_controls.append({c, row, nullptr, {}, false});
}

void BorrowedPanel::open()
{
    if (!m_borrowed) {
        for (Borrowed &b : m_controls) {
            // The QPointer is null when the control was destroyed after addRow; it is skipped.
            if (!b.control)
                continue;
            // Captured before addWidget reparents the control; isVisibleTo(home) records its own
            // hidden state even while the main window is not shown.
            b.home = b.control->parentWidget();
            b.place = b.control->geometry();
            b.visible = b.control->isVisibleTo(b.home);
            b.row->addWidget(b.control);
            b.control->show();
        }
        m_borrowed = true;
    }
    // The first time at its first place on the screen; afterwards where the user left it.
    std::optional<QRect> firstPlace;
    if (!m_placed && parentWidget()) {
        // Activating the layout first lets adjustSize use the borrowed controls' size hints; a
        // size already set (WA_Resized) is kept.
        m_rows->activate();
        if (!testAttribute(Qt::WA_Resized))
            adjustSize();
        const QRect owner = parentWidget()->frameGeometry();
        QRect place(QPoint(0, 0), frameGeometry().size());
        switch (m_firstPlace) {
        case FirstPlace::OverOwner:
            place.moveCenter(owner.center());
            break;
        case FirstPlace::BelowLeft:
            // QRect::bottom() is inclusive, so the extra pixel starts the panel just under the
            // owner: owner frame top 100, height 600 gives bottom 699 and panel top 700.
            place.moveTopLeft(owner.bottomLeft() + QPoint(0, 1));
            break;
        case FirstPlace::BelowRight:
            place.moveTopRight(owner.bottomRight() + QPoint(0, 1));
            break;
        }
        firstPlace = place;
        m_placed = true;
    }
    ScreenPlace::showInFront(this, parentWidget(), firstPlace);
}

void BorrowedPanel::giveBack()
{
    if (!m_borrowed)
        return;
    m_borrowed = false;
    for (Borrowed &b : m_controls) {
        // A control whose home widget is gone stays in the panel.
        if (!b.control || !b.home)
            continue;
        // The layout drops it before reparenting; geometry is restored after setParent because it
        // is in the home's coordinates, and visibility last.
        b.row->removeWidget(b.control);
        b.control->setParent(b.home);
        b.control->setGeometry(b.place);
        b.control->setVisible(b.visible);
    }
}

void BorrowedPanel::hideEvent(QHideEvent *event)
{
    // However the panel goes (closed, or hidden with the main window), the controls go home.
    if (!event->spontaneous())
        giveBack();
    QWidget::hideEvent(event);
}
