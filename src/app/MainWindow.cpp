#include "app/MainWindow.h"

#include "app/ExitCommand.h"
#include "app/MeterDisplay.h"
#include "chart/AlarmLimits.h"
#include "chart/ChartCommands.h"
#include "chart/ChartControl.h"
#include "chart/ChartView.h"
#include "links/BridgeLink.h"
#include "links/HidCableLink.h"
#include "links/LinkWatchdog.h"
#include "links/SerialLink.h"
#include "links/hid/HidDeviceController.h"
#include "links/hid/HidrawPlatform.h"
#include "plot/RecordingPlotWindow.h"
#include "recording/DataFiles.h"
#include "recording/ReadingRecorder.h"
#include "recording/SamplingClock.h"
#include "recording/TablePrinter.h"
#include "support/ErrorReport.h"
#include "support/FirstPaintMark.h"
#include "support/Pictures.h"
#include "support/WindowLook.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

static void initResources()
{
    // The pictures live in a static library: register them explicitly.
    Q_INIT_RESOURCE(meterlink);
}

MainWindow::MainWindow(Services services, const ModelSwitches &switches, QWidget *parent)
    : QMainWindow(parent,
                  Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                      | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                      | Qt::WindowCloseButtonHint)
    , m_services(services)
    , m_switches(switches)
{
    initResources();
    setObjectName(u"FCOMM"_qs);
    // The window is the parent of every part's dialogs.
    FormControls &c = m_controls;
    c.serial.dialogParent = c.bridge.dialogParent = c.hid.dialogParent = c.exit.dialogParent
        = c.recorder.dialogParent = c.sampling.dialogParent = c.files.dialogParent
        = c.printer.dialogParent = c.chart.dialogParent = this;
    setWindowIcon(Pictures::icon(u"app-icon"_qs));
    setFont(WindowLook::sansSerif(11, true));

    auto *client = new QWidget(this);
    client->setObjectName(u"ClientArea"_qs);
    client->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(client);

    buildMenus();
    buildLinkBar(client);
    buildLcdPanel(client);
    buildFunctionBoard(client);
    buildGrid(client);
    buildDialPanel(client);
    prepareDialFace();
    buildChart(client);
    buildRecallPanel(client);
    buildLimitPanel(client);
    buildHiddenControls(client);
    buildToolPanels();
    buildTimers();
    applySwitchBoxes();

    createParts();
    connectCommands();
    FormCreate();
    // The chart's first picture is drawn while the window is shown.
    c.chart.Chtshow->prepareBackground();

    // Fixed size: the client area plus the menu bar, no resizing, no maximize box.
    setFixedSize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
    centreOnScreen();

    // Once the window is up: rows a crashed run left unsaved.
    QTimer::singleShot(0, this, [this] {
        m_recorder->offerJournalRestore();
        openStartFile();
    });
    FirstPaintMark::afterFirstPaint(this, [this] { afterFirstPaint(); });
}

MainWindow::~MainWindow()
{
    // Before any part goes: a reader thread still handing over a report, or a port still
    // open, must find every part it reaches standing.
    m_links.takeDownAll();
    m_recordingPlot.reset();
}

void MainWindow::openAtStart(const QString &fileName, bool plot)
{
    m_startFile = fileName;
    m_startPlot = plot;
}

void MainWindow::openStartFile()
{
    // A file that cannot be read has said why; the window stays as it was and works on.
    if (!m_startFile.isEmpty())
        m_dataFiles->openFile(m_startFile);
    if (m_startPlot)
        openRecordingPlot();
    m_startFile.clear();
    m_startPlot = false;
}

void MainWindow::afterFirstPaint()
{
    // Naming the port's device lists the system's serial ports, which takes longer than
    // building the window; the hint is there long before a pointer can rest on a panel.
    m_serialLink->updatePortHint();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_exitCommand->FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

void MainWindow::applySwitchBoxes()
{
    FormControls::SwitchBoxes &boxes = m_controls.switchBoxes;
    boxes.IFFerrant->setChecked(m_switches.IFFerrant);
    boxes.Gostel->setChecked(m_switches.Gostel);
    boxes.Brimlow->setChecked(m_switches.Brimlow);
    boxes.IFSennick->setChecked(m_switches.IFSennick);
}

void MainWindow::createParts()
{
    FormControls &c = m_controls;
    Prompts &prompts = m_services.prompts;

    m_errorReport = std::make_unique<ErrorReport>(prompts, this);
    // The chart's paging controller; creating it puts the chart in its initial state.
    m_chartControl = std::make_unique<ChartControl>(*c.chart.Chtshow, 100);
    m_alarmLimits = std::make_unique<AlarmLimits>(c.limits, m_state.limits, m_services.beeper,
                                                  *m_errorReport);
    m_recorder = std::make_unique<ReadingRecorder>(c.recorder, m_state, prompts, m_services.clock,
                                                   *m_chartControl);
    m_samplingClock = std::make_unique<SamplingClock>(
        c.sampling, m_state, m_state, prompts, m_services.clock, *m_errorReport, *m_recorder);

    m_watchdog = std::make_unique<LinkWatchdog>(c.watchdog, c.ConTimer, m_links);
    m_display = std::make_unique<MeterDisplay>(c.display, m_state, m_services.clock, *m_errorReport,
                                               MeterDisplay::Parts {*m_watchdog, *m_alarmLimits,
                                                                    *m_samplingClock, *m_recorder,
                                                                    *m_chartControl});

    HidPlatform *hid = m_services.hidPlatform;
    if (!hid) {
        m_ownHidPlatform = std::make_unique<HidrawPlatform>();
        hid = m_ownHidPlatform.get();
    }
    m_hidCtl = HidDeviceController::create(*hid);
    m_hidLink = std::make_unique<HidCableLink>(
        c.hid, m_hidCtl.get(), HidCableLink::Sinks {*m_display, m_display->otherFamilySink()},
        prompts, m_links);
    // The controller has scanned; the link fills its list now, before the window shows.
    m_hidLink->attach();

    m_serialLink = std::make_unique<SerialLink>(c.serial, m_services.portNames, prompts, *m_display,
                                                m_display->otherFamilySink(), *m_watchdog, m_links);
    m_bridgeLink
        = std::make_unique<BridgeLink>(c.bridge, *m_display, prompts, *m_watchdog, m_links);
    m_links.add(m_serialLink.get());
    m_links.add(m_bridgeLink.get());
    m_links.add(m_hidLink.get());

    m_dataFiles = std::make_unique<DataFiles>(c.files, prompts, *m_recorder);
    m_tablePrinter = std::make_unique<TablePrinter>(c.printer, prompts, m_recorder->table());
    m_chartCommands
        = std::make_unique<ChartCommands>(c.chart, prompts, *m_errorReport, *m_chartControl);
    m_exitCommand = std::make_unique<ExitCommand>(c.exit, prompts, *m_recorder, m_links);
}

void MainWindow::centreOnScreen()
{
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(s->availableGeometry().center());
    move(frame.topLeft());
}
