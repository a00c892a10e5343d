// The "Tools" menu, after the window's own menus: small windows of their own for controls that
// the window keeps outside its visible area.

#include "app/MainWindow.h"
#include "chart/AlarmLimits.h"
#include "plot/RecordingPlotWindow.h"
#include "recording/ReadingRecorder.h"
#include "support/BorrowedPanel.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

void MainWindow::buildToolPanels()
{
    FormControls &c = m_controls;
    c.menus.Tools = menuBar()->addMenu(u"Tools"_qs);
    c.menus.Tools->setObjectName(u"Tools"_qs);
    c.menus.Tools->menuAction()->setObjectName(u"ToolsAction"_qs);

    const auto addItem = [&](BorrowedPanel *panel, const QString &text, const QString &name) {
        QAction *open = c.menus.Tools->addAction(text);
        open->setObjectName(name);
        connect(open, &QAction::triggered, panel, &BorrowedPanel::open);
    };

    auto *hid = new BorrowedPanel(u"HID cable"_qs, this);
    hid->setObjectName(u"HidCablePanel"_qs);
    hid->addRow({c.hid.DevListBox}, u"Devices"_qs);
    hid->addRow({c.hid.status});
    hid->addRow({c.hid.USBCon, c.commands.SetFeature, c.hid.ReadBtn, c.commands.ClearBtn});
    hid->addRow({c.hid.HistoryListBox}, u"History"_qs);
    hid->addRow({c.hid.Memo1, c.hid.Memo2}, u"Frames"_qs);
    hid->resize(560, 480);
    addItem(hid, u"HID cable\u2026"_qs, u"HidCablePanelItem"_qs);

    // The limit and recall panels are laid out by their own fixed places, so each window takes
    // its panel whole, at the panel's size. They first open side by side below the main window,
    // so that neither hides the dial's "OL !!" nor the rows they stamp; narrow margins let both
    // fit under it.
    c.frames.Panel3->setFixedSize(c.frames.Panel3->size());
    auto *limits = new BorrowedPanel(u"Alarm limits"_qs, this);
    limits->setObjectName(u"AlarmLimitsPanel"_qs);
    limits->addRow({c.frames.Panel3});
    limits->layout()->setSizeConstraint(QLayout::SetFixedSize);
    limits->layout()->setContentsMargins(6, 6, 6, 6);
    limits->setFirstPlace(BorrowedPanel::FirstPlace::BelowRight);
    addItem(limits, u"Alarm limits\u2026"_qs, u"AlarmLimitsPanelItem"_qs);

    c.frames.Panel2->setFixedSize(c.frames.Panel2->size());
    c.commands.RecallDataTest->setToolTip(
        u"Adds the current reading to the table now, stamped by the recall clock"_qs);
    auto *recall = new BorrowedPanel(u"Recall clock"_qs, this);
    recall->setObjectName(u"RecallClockPanel"_qs);
    recall->addRow({c.frames.Panel2});
    recall->addRow({c.commands.RecallDataTest});
    recall->layout()->setSizeConstraint(QLayout::SetFixedSize);
    recall->layout()->setContentsMargins(6, 6, 6, 6);
    recall->setFirstPlace(BorrowedPanel::FirstPlace::BelowLeft);
    addItem(recall, u"Recall clock\u2026"_qs, u"RecallClockPanelItem"_qs);

    QAction *plot = c.menus.Tools->addAction(u"Recording plot\u2026"_qs);
    plot->setObjectName(u"RecordingPlotItem"_qs);
    connect(plot, &QAction::triggered, this, &MainWindow::openRecordingPlot);
}

void MainWindow::openRecordingPlot()
{
    if (!m_recordingPlot) {
        m_recordingPlot = std::make_unique<RecordingPlotWindow>(
            m_recorder->table(), m_recorder->model(), m_state.limits, m_services.prompts, this);
        connect(m_alarmLimits.get(), &AlarmLimits::limitsChanged, m_recordingPlot.get(),
                &RecordingPlotWindow::limitsChanged);
    }
    m_recordingPlot->open();
}
