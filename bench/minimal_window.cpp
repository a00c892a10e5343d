// The yardsticks of the window benchmarks: an empty main window of MeterLink's size, measured to
// its first paint exactly as MeterLink is (support/FirstPaintMark.h), for bench/startup.sh; and
// with --follow, the least a Qt window can do to show readings, for bench/window-wakeups.sh: it
// opens the port METERLINK_COM1 names as the meter's line is set (9600 bit/s, 7 data bits, DTR
// on), reads it as bytes arrive and shows each line in a label, one repaint a reading.

#include "support/FirstPaintMark.h"
#include "support/WindowLook.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QSerialPort>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    // MeterLink's client area plus its one-line menu bar.
    constexpr int menuBarHeight = 18;
    window.setFixedSize(WindowLook::ClientWidth, WindowLook::ClientHeight + menuBarHeight);
    FirstPaintMark::install(&window);

    QSerialPort port;
    QByteArray line;
    if (app.arguments().contains(u"--follow"_qs)) {
        window.setCentralWidget(new QWidget);
        auto *reading = new QLabel(window.centralWidget());
        reading->setGeometry(20, 40, 400, 60);
        port.setPortName(qEnvironmentVariable("METERLINK_COM1"));
        port.setBaudRate(9600);
        port.setDataBits(QSerialPort::Data7);
        if (!port.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "minimal_window: %s\n", qPrintable(port.errorString()));
            return 1;
        }
        port.setDataTerminalReady(true);
        QObject::connect(&port, &QSerialPort::readyRead, [&] {
            line += port.readAll();
            const qsizetype end = line.lastIndexOf('\n');
            if (end < 0)
                return;
            const QByteArray last = line.first(end).split('\n').last();
            line.remove(0, end + 1);
            reading->setText(QString::fromLatin1(last.toHex(' ')));
        });
    }
    window.show();
    return QApplication::exec();
}
