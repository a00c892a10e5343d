#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

// A file read in large blocks, for the replays.
class ReplayFile
{
public:
    static constexpr qint64 BlockSize = 256 * 1024;

    // False with the reason when the file cannot be read.
    bool open(const QString &path, QString *error);
    void close() { m_file.close(); }
    // The next block as read, valid until the next call. False at the end of the file or on a
    // read error (then error() is not empty).
    bool readNextBlock(QByteArrayView *block);
    const QString &error() const { return m_error; }
    qint64 bytesRead() const { return m_bytesRead; }

private:
    QFile m_file;
    QByteArray m_block;
    QString m_error;
    qint64 m_bytesRead = 0;
};
