#pragma once

#include "MeterScript.h"

#include <QList>
#include <QString>

class QCommandLineParser;

// metersim's command line.
struct Options
{
    double rate = 3;
    qint64 count = 0; // 0: no limit
    quint32 seed = 1;
    QString script = u"walk"_qs;
    QList<SimReading> frames;
    NoiseSettings noise;
    QString link;
    QString device;
    int baud = 9600;
    bool startWithLf = false;
    bool verbose = false;
};

// The options and their help texts.
void addOptions(QCommandLineParser &parser);
// Reads the parsed options; false with the reason in words when one is not usable.
bool parseOptions(const QCommandLineParser &parser, Options *o, QString *error);
