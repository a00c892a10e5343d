/*
 * Helpers for tests that drive the real meterlog executable and compare its output. Meter byte
 * streams are built from nibble strings and written to files for it to replay. The program is
 * either run to its end, giving its exit state and both output streams, or kept running while its
 * stdout is parsed line by line as it arrives. The newline-separated JSON it prints becomes a list
 * of objects. Tables it writes are loaded back and flattened to pipe-joined strings, so that two
 * tables compare as plain string lists.
 */
#pragma once

#include "recording/ReadingTable.h"
#include "recording/TableFiles.h"
#include "support/FileBytes.h"
#include "support/MeterBytes.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>
#include <optional>

// Every field of the row but its time, which the window takes from its test clock.
inline QString rowText(const ReadingTable::Row &r)
{
    // Uses the table's own text for the No and Nval columns, so an unset number compares the same
    // on both sides; e.g. a DCV row gives "1|DCV|1.234|V|4 V|Auto|1234".
    return QStringList {r.text(ReadingTable::No),  r.dcAc, r.value, r.unit, r.range, r.autoText,
                        r.text(ReadingTable::Nval)}
        .join(u'|');
}

inline QStringList rowTexts(const ReadingTable &table)
{
    QStringList rows;
    for (qsizetype i = 0; i < table.rowCount(); ++i)
        rows.append(rowText(table.row(i)));
    return rows;
}

inline std::optional<ReadingTable> loadTable(const QString &path)
{
    ReadingTable table;
    // A load failure yields nullopt rather than a half-filled table, so callers can QVERIFY the
    // optional before reading rows.
    if (!TableFiles::load(table, path))
        return std::nullopt;
    return table;
}

// Readings as the meter sends them, a line feed first so the first is a whole frame.
inline QByteArray meterReadings(const QList<const char *> &nibbles)
{
    QByteArray bytes("\n");
    for (const char *n : nibbles)
        bytes += meterReading(n);
    return bytes;
}

// As many readings as given, each a different value (DC volts counting up from 1.000).
inline QByteArray distinctReadings(int readings)
{
    // Each frame is 11 nibbles: "000", then a four-digit value, then "0010". For example, i = 5
    // gives "00010050010". The value wraps every 3000 readings, so it stays within four digits.
    QList<QByteArray> frames;
    for (int i = 0; i < readings; ++i)
        frames.append(QByteArray("000") + QByteArray::number(1000 + i % 3000) + "0010");
    // The pointers point into frames, which stays alive until meterReadings has copied the bytes.
    QList<const char *> nibbles;
    for (const QByteArray &f : frames)
        nibbles.append(f.constData());
    return meterReadings(nibbles);
}

// The real meterlog executable, run to its end or watched while it runs.
struct MeterlogResult
{
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline QString meterlogPath()
{
    return QString::fromUtf8(METERLOG_PATH);
}

inline MeterlogResult runMeterlog(const QStringList &arguments,
                                  const QProcessEnvironment &environment
                                  = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(meterlogPath(), arguments);
    MeterlogResult result;
    // False on a 120 s timeout or a crash. Output is still read afterwards, so a failing test can
    // print whatever stderr held.
    result.finished = p.waitForFinished(120'000) && p.exitStatus() == QProcess::NormalExit;
    result.exitCode = p.exitCode();
    result.out = p.readAllStandardOutput();
    result.err = p.readAllStandardError();
    return result;
}

inline QList<QJsonObject> jsonLines(const QByteArray &out)
{
    QList<QJsonObject> objects;
    // Blank lines, including the one after the final line feed, are skipped. A line that is not
    // JSON becomes an empty object, so it fails later key comparisons instead of being dropped.
    for (const QByteArray &line : out.split('\n')) {
        if (!line.isEmpty())
            objects.append(QJsonDocument::fromJson(line).object());
    }
    return objects;
}

// A meterlog run whose --json lines are read as they come.
class LiveMeterlog
{
public:
    explicit LiveMeterlog(const QStringList &arguments,
                          const QProcessEnvironment &environment
                          = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(meterlogPath(), arguments);
    }
    // Kills a run the test left going, so no meterlog process outlives its test.
    ~LiveMeterlog()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10'000);
        }
    }

    QProcess &process() { return m_process; }
    bool started() { return m_process.waitForStarted(10'000); }

    // Every line printed so far, parsed.
    const QList<QJsonObject> &lines()
    {
        // Bytes after the last line feed stay in m_pending until a later call completes the line.
        // Calling lines() repeatedly never re-parses or duplicates a line.
        m_pending += m_process.readAllStandardOutput();
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            m_lines.append(QJsonDocument::fromJson(m_pending.left(end)).object());
            m_pending.remove(0, end + 1);
        }
        return m_lines;
    }
    // Lines of frames that became rows.
    QList<QJsonObject> recorded()
    {
        QList<QJsonObject> rows;
        for (const QJsonObject &o : lines()) {
            if (o.value(u"recorded"_qs).toBool())
                rows.append(o);
        }
        return rows;
    }
    bool finish()
    {
        // A process that has already ended is not waited on. Afterwards the last stdout is parsed
        // and stderr is drained, so err() is complete once finish returns.
        const bool done
            = m_process.state() == QProcess::NotRunning || m_process.waitForFinished(60'000);
        lines();
        m_err += m_process.readAllStandardError();
        return done && m_process.exitStatus() == QProcess::NormalExit;
    }
    int exitCode() const { return m_process.exitCode(); }
    const QByteArray &err() const { return m_err; }

private:
    QProcess m_process;
    QByteArray m_pending;
    QList<QJsonObject> m_lines;
    QByteArray m_err;
};
