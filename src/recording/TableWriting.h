#pragma once

#include "recording/ReadingTable.h"
#include "support/SafeFileWriter.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <charconv>
#include <optional>

// Helpers shared by the writers of the table files. Not part of the public API.
namespace TableWriting {

// Rows converted and written at a time: large writes, bounded memory.
constexpr qsizetype RowsPerChunk = 8192;

inline bool isBlankOrControl(char16_t c)
{
    return c <= 0x20 || (c >= 0x7F && c <= 0x9F);
}

// A field's text without the blanks and control characters at either end.
inline QStringView trimmed(QStringView s)
{
    qsizetype first = 0;
    qsizetype last = s.size();
    while (first < last && isBlankOrControl(s[first].unicode()))
        ++first;
    while (last > first && isBlankOrControl(s[last - 1].unicode()))
        --last;
    return s.mid(first, last - first);
}

inline void appendNumber(QString &out, std::optional<qint32> n)
{
    if (!n)
        return;
    char digits[12];
    const char *end = std::to_chars(digits, digits + sizeof digits, *n).ptr;
    out.append(QLatin1String(digits, end - digits));
}

// The header, then the rows a chunk at a time: appendRow(chunk, i) appends row i with its line
// end, encode turns a chunk into the file's bytes. An earlier file of the name stays as it was
// when writing fails, and *error (when given) says why.
template<class AppendRow, class Encode>
bool writeRows(const ReadingTable &table, const QString &path, QString *error,
               QByteArrayView header, AppendRow appendRow, Encode encode)
{
    SafeFileWriter file(path);
    bool ok = file.open() && file.write(header);
    QString chunk;
    for (qsizetype first = 0; ok && first < table.rowCount(); first += RowsPerChunk) {
        chunk.resize(0);
        const qsizetype last = std::min(table.rowCount(), first + RowsPerChunk);
        for (qsizetype i = first; i < last; ++i)
            appendRow(chunk, i);
        ok = file.write(encode(chunk));
    }
    ok = ok && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

} // namespace TableWriting
