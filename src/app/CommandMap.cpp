// Every user action and timer tick of the window, routed to the handler that owns it.

#include "app/ExitCommand.h"
#include "app/MainWindow.h"
#include "chart/AlarmLimits.h"
#include "chart/ChartCommands.h"
#include "chart/ChartView.h"
#include "links/BridgeLink.h"
#include "links/HidCableLink.h"
#include "links/LinkWatchdog.h"
#include "links/SerialLink.h"
#include "recording/DataFiles.h"
#include "recording/ReadingRecorder.h"
#include "recording/SamplingClock.h"
#include "recording/TablePrinter.h"
#include "support/ClickLabel.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

// Connects each control in m_controls to the handler object that owns its command. A null sender
// or receiver makes Qt's connect fail with only a warning, so this must run after the layout has
// filled every control and the parts exist. Each call adds a new connection, so running it twice
// would fire every handler twice.
void MainWindow::connectCommands()
{
    FormControls &c = m_controls;

    // Link bar: each port panel moves on to the next port.
    SerialLink *serial = m_serialLink.get();
    // The fourth panel wraps round to COM1's handler, as does the COM 8 panel below; a click on
    // any panel therefore never selects its own port.
    const std::array<ClickLabel *, 4> &ports = c.serial.portPanels; // BtCOM1 .. BtCOM4
    connect(ports[0], &ClickLabel::clicked, serial, &SerialLink::COM21Click);
    connect(ports[1], &ClickLabel::clicked, serial, &SerialLink::COM31Click);
    connect(ports[2], &ClickLabel::clicked, serial, &SerialLink::COM41Click);
    connect(ports[3], &ClickLabel::clicked, serial, &SerialLink::COM11Click);
    connect(c.commands.BtCOM8, &ClickLabel::clicked, serial, &SerialLink::COM11Click);
    // Unlike the panels, menu items 1 to 3 go to the handler of their own port rather than the
    // next one.
    const std::array<QAction *, 4> &portItems = c.serial.portItems; // COM11 .. COM41
    connect(portItems[1], &QAction::triggered, serial, &SerialLink::COM21Click);
    connect(portItems[2], &QAction::triggered, serial, &SerialLink::COM31Click);
    connect(portItems[3], &QAction::triggered, serial, &SerialLink::COM41Click);
    connect(c.serial.COMCon, &QPushButton::clicked, serial, &SerialLink::COMConClick);
    // Starting and stopping the serial link can each be reached from a panel and a menu item, both
    // wired to one handler.
    connect(c.serial.BTCon, &ClickLabel::clicked, serial, &SerialLink::BTCon1Click);
    connect(c.serial.START1, &QAction::triggered, serial, &SerialLink::BTCon1Click);
    connect(c.serial.BtDiscon, &ClickLabel::clicked, serial, &SerialLink::BtDiscon1Click);
    connect(c.serial.STOP1, &QAction::triggered, serial, &SerialLink::BtDiscon1Click);
    // ConTimer sits in the window's own structs rather than in the watchdog's Pictures, so its
    // tick is wired here.
    connect(c.ConTimer, &QTimer::timeout, m_watchdog.get(), &LinkWatchdog::ConTimerTimer);
    // The link buttons raise one another through the links: a link that has started stops the
    // others (and raises their buttons); one that fails to start leaves them as they were.

    HidCableLink *hid = m_hidLink.get();
    // The HID cable's read, set-feature and clear commands each have a separate handler and are
    // reachable only from these buttons.
    connect(c.hid.USBCon, &QPushButton::clicked, hid, &HidCableLink::USBConClick);
    connect(c.commands.SetFeature, &QPushButton::clicked, hid, &HidCableLink::SetFeatureClick);
    connect(c.hid.ReadBtn, &QPushButton::clicked, hid, &HidCableLink::ReadBtnClick);
    connect(c.commands.ClearBtn, &QPushButton::clicked, hid, &HidCableLink::ClearBtnClick);

    // Timer1 drives the bridge link's polling handler; starting and stopping the timer is left to
    // the bridge itself.
    connect(c.bridge.USB, &QPushButton::clicked, m_bridgeLink.get(), &BridgeLink::USBClick);
    connect(c.bridge.Timer1, &QTimer::timeout, m_bridgeLink.get(), &BridgeLink::Timer1Timer);
    connect(c.commands.usb_dll, &QPushButton::clicked, m_bridgeLink.get(),
            &BridgeLink::usb_dllClick);
    connect(c.commands.updatedevice, &QPushButton::clicked, m_bridgeLink.get(),
            &BridgeLink::updatedeviceClick);

    // The exit panel and the Exit menu item share BtExit1Click, while BitBtn1 has a handler of its
    // own.
    ExitCommand *exit = m_exitCommand.get();
    connect(c.exit.BitBtn1, &QPushButton::clicked, exit, &ExitCommand::BitBtn1Click);
    connect(c.commands.BtExit, &ClickLabel::clicked, exit, &ExitCommand::BtExit1Click);
    connect(c.menus.EXIT1, &QAction::triggered, exit, &ExitCommand::BtExit1Click);

    // Record menu and the function board.
    ReadingRecorder *recorder = m_recorder.get();
    // Each of the six limit items has its own handler, connected in the array's order.
    const std::array<QAction *, 6> &limitItems = c.recorder.limitItems; // N10001 .. limitess
    connect(limitItems[0], &QAction::triggered, recorder, &ReadingRecorder::N10001Click);
    connect(limitItems[1], &QAction::triggered, recorder, &ReadingRecorder::N50001Click);
    connect(limitItems[2], &QAction::triggered, recorder, &ReadingRecorder::N100001Click);
    connect(limitItems[3], &QAction::triggered, recorder, &ReadingRecorder::N500001Click);
    connect(limitItems[4], &QAction::triggered, recorder, &ReadingRecorder::N1000001Click);
    connect(limitItems[5], &QAction::triggered, recorder, &ReadingRecorder::limitessClick);
    // Three controls start a new recording through one handler: the Record menu item, the
    // function-board button and the chart toolbar's BtNew.
    connect(c.menus.RecordNew1, &QAction::triggered, recorder, &ReadingRecorder::RecordNewClick);
    connect(c.commands.RecordNew, &QToolButton::clicked, recorder,
            &ReadingRecorder::RecordNewClick);
    connect(c.commands.BtNew, &QToolButton::clicked, recorder, &ReadingRecorder::RecordNewClick);

    connect(c.commands.OpenDataFiles, &QToolButton::clicked, m_dataFiles.get(),
            &DataFiles::SpeedButton2Click);
    connect(c.commands.saveas, &QToolButton::clicked, m_dataFiles.get(), &DataFiles::saveasClick);
    connect(c.menus.RecordSave1, &QAction::triggered, m_dataFiles.get(), &DataFiles::saveasClick);
    connect(c.commands.MajPrint, &QToolButton::clicked, m_tablePrinter.get(),
            &TablePrinter::MajPrintClick);

    SamplingClock *sampling = m_samplingClock.get();
    // Any edit of these five fields reaches the same RecordSITimeChange handler; textChanged also
    // fires when the text is set from code.
    for (QLineEdit *e : {c.recorder.RecordSITime, c.sampling.TimeH, c.sampling.TimeM,
                         c.sampling.TimeS, c.sampling.TimeInt}) {
        connect(e, &QLineEdit::textChanged, sampling, &SamplingClock::RecordSITimeChange);
        sampling->filterDigits(e);
    }
    // Maxrecord gets the same digit filter, but its changes go to the chart commands below.
    sampling->filterDigits(c.chart.Maxrecord);
    connect(c.sampling.Trecord, &QTimer::timeout, sampling, &SamplingClock::TrecordTimer);
    // toggled also fires when RecordSI is set from code, whereas RecallCheck's handler runs only
    // on user clicks.
    connect(c.sampling.RecordSI, &QCheckBox::toggled, sampling, &SamplingClock::RecordSIClick);
    connect(c.sampling.RecallCheck, &QCheckBox::clicked, sampling,
            &SamplingClock::RecallCheckClick);
    connect(c.commands.RecallDataTest, &QPushButton::clicked, sampling,
            &SamplingClock::RecallDataTestClick);

    // Chart toolbar and the hidden Graphic menu.
    ChartCommands *chart = m_chartCommands.get();
    connect(c.chart.BtFill, &QCheckBox::clicked, chart, &ChartCommands::btFillClick);
    // The Repeat box shares the Fill box's handler, which only re-applies the Fill state.
    connect(c.recorder.RepeatSet, &QCheckBox::clicked, chart, &ChartCommands::btFillClick);
    // The Fill menu item has a handler separate from the Fill box's btFillClick.
    connect(c.chart.Fill1, &QAction::triggered, chart, &ChartCommands::FillClick);
    connect(c.chart.Maxrecord, &QLineEdit::textChanged, chart, &ChartCommands::MaxrecordExit);
    connect(c.chart.Timer2, &QTimer::timeout, chart, &ChartCommands::Timer2Timer);
    connect(c.commands.BtSave, &QToolButton::clicked, chart, &ChartCommands::BtSaveClick);
    connect(c.menus.GraphicSave1, &QAction::triggered, chart, &ChartCommands::BtSaveClick);
    connect(c.commands.BtFirst, &QToolButton::clicked, chart, &ChartCommands::BtFirstClick);
    connect(c.menus.First1, &QAction::triggered, chart, &ChartCommands::BtFirstClick);
    connect(c.commands.BTPrevious, &QToolButton::clicked, chart, &ChartCommands::BTPreviousClick);
    connect(c.menus.Previous1, &QAction::triggered, chart, &ChartCommands::BTPreviousClick);
    connect(c.commands.BtNext, &QToolButton::clicked, chart, &ChartCommands::BtNextClick);
    connect(c.menus.Next1, &QAction::triggered, chart, &ChartCommands::BtNextClick);
    connect(c.commands.BTlast, &QToolButton::clicked, chart, &ChartCommands::BTlastClick);
    connect(c.menus.Last1, &QAction::triggered, chart, &ChartCommands::BTlastClick);
    // Both TbFd and TbSx reach TbFdClick.
    connect(c.chart.TbFd, &ClickLabel::clicked, chart, &ChartCommands::TbFdClick);
    connect(c.chart.TbSx, &ClickLabel::clicked, chart, &ChartCommands::TbFdClick);
    // Wheel events on Chtshow reach ChartCommands through its eventFilter rather than through a
    // signal; Qt drops the filter when either object is destroyed.
    c.chart.Chtshow->installEventFilter(chart); // ChtshowMouseWheel

    AlarmLimits *limits = m_alarmLimits.get();
    // Because the QString and bool signals share one slot, SetmaxExit receives neither value and
    // has to read the controls itself.
    connect(c.limits.Setmax, &QLineEdit::textChanged, limits, &AlarmLimits::SetmaxExit);
    // Every change of a switch, by a click or not, so the dial's band always follows it.
    connect(c.limits.SetMaxB, &QCheckBox::toggled, limits, &AlarmLimits::SetmaxExit);
    // SetMinExit is fed the same way, by both the text field and its switch.
    connect(c.limits.SetMin, &QLineEdit::textChanged, limits, &AlarmLimits::SetMinExit);
    connect(c.limits.SetMinB, &QCheckBox::toggled, limits, &AlarmLimits::SetMinExit);
}
