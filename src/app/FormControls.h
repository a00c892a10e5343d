#pragma once

#include "app/ExitCommand.h"
#include "app/MeterDisplay.h"
#include "chart/AlarmLimits.h"
#include "chart/ChartCommands.h"
#include "links/BridgeLink.h"
#include "links/HidCableLink.h"
#include "links/LinkWatchdog.h"
#include "links/SerialLink.h"
#include "recording/DataFiles.h"
#include "recording/ReadingRecorder.h"
#include "recording/SamplingClock.h"
#include "recording/TablePrinter.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;
class ClickLabel;

// The window's controls, under the names of the window's design. Each part's controls are the
// part's own Controls struct, which the layout fills and the window hands to the part whole; a
// control is declared in the struct of the part that works with it. The window's own structs
// below hold what no part receives.
//
// A control that several parts receive (the grid, the page indicator, the LCD panel, the dial,
// the sampling switches and timer, the window as the parent of dialogs) is made once and stored
// into every receiving struct by a single chained assignment where it is made, so that no part
// can be left without it. The window's own code reads such a control through the struct of the
// part its use concerns (RecordSI, connected to the sampling clock, through `sampling`).
struct FormControls
{
    // Model switches (never shown). The HID link also reads Brimlow.
    struct SwitchBoxes
    {
        QCheckBox *IFFerrant = nullptr;
        QCheckBox *Gostel = nullptr;
        QCheckBox *Brimlow = nullptr;
        QCheckBox *IFSennick = nullptr;
    };

    // Frames that only hold other controls: the dial's, the chart toolbar, and the recall and
    // limit panels (outside the client area) that the Tools windows borrow.
    struct Frames
    {
        QFrame *KD = nullptr;
        QFrame *ChartToolBar = nullptr;
        QFrame *Panel2 = nullptr;
        QFrame *Panel3 = nullptr;
    };

    // Buttons and panels whose only work is the command the window connects them to.
    struct Commands
    {
        // Link bar: the "COM 8" panel and the hidden Exit panel.
        ClickLabel *BtCOM8 = nullptr;
        ClickLabel *BtExit = nullptr;
        // Function board.
        QToolButton *RecordNew = nullptr;
        QToolButton *OpenDataFiles = nullptr;
        QToolButton *saveas = nullptr;
        QToolButton *MajPrint = nullptr;
        // Chart toolbar.
        QToolButton *BtNew = nullptr;
        QToolButton *BtSave = nullptr;
        QToolButton *BtFirst = nullptr;
        QToolButton *BTPrevious = nullptr;
        QToolButton *BtNext = nullptr;
        QToolButton *BTlast = nullptr;
        // Outside the client area: the recall clock's button, the HID cable's and the bridge's.
        QPushButton *RecallDataTest = nullptr;
        QPushButton *SetFeature = nullptr;
        QPushButton *ClearBtn = nullptr;
        QPushButton *usb_dll = nullptr;
        QPushButton *updatedevice = nullptr;
    };

    // Menus, and the items the window connects.
    struct Menus
    {
        QMenu *Connect1 = nullptr;
        QMenu *Graphic1 = nullptr;
        QAction *First1 = nullptr;
        QAction *Previous1 = nullptr;
        QAction *Next1 = nullptr;
        QAction *Last1 = nullptr;
        QAction *GraphicSave1 = nullptr;
        QMenu *Record1 = nullptr;
        QAction *RecordNew1 = nullptr;
        QAction *RecordSave1 = nullptr;
        QAction *EXIT1 = nullptr;
        // Beyond the window's own menus: small windows for the controls outside the visible area.
        QMenu *Tools = nullptr;
    };

    // Placed under their names, hidden; nothing works with them.
    struct Idle
    {
        QComboBox *ComboBox1 = nullptr;
        QLabel *USBtxt1 = nullptr;
    };

    // The parts' own, by region: link bar and cables, LCD and dial, table, chart, limits.
    SerialLink::Controls serial;
    BridgeLink::Controls bridge;
    HidCableLink::Controls hid;
    LinkWatchdog::Pictures watchdog;
    QTimer *ConTimer = nullptr; // the watchdog's deadline, given to it beside its pictures
    ExitCommand::Controls exit;
    MeterDisplay::Controls display;
    ReadingRecorder::Controls recorder;
    SamplingClock::Controls sampling;
    DataFiles::Controls files;
    TablePrinter::Controls printer;
    ChartCommands::Controls chart;
    AlarmLimits::Controls limits;

    // The window's own.
    SwitchBoxes switchBoxes;
    Frames frames;
    Commands commands;
    Menus menus;
    Idle idle;
};
