#pragma once

#include "recording/ReadingTable.h"

#include <QByteArrayView>
#include <QString>

// The journal's file, stated once for its writer (RecordJournal.cpp), its reader
// (JournalReader.cpp) and the finder of leftovers (JournalLeftovers.cpp): the text form's
// header with Nval added, then one line a row, No, Time, DC/AC, Value, Unit, Range, Auto and
// Nval separated by TABs, in the system's 8-bit code page, ended by CR LF. Not part of the API.
namespace JournalFormat {

inline constexpr QByteArrayView Header = "No\tTime\tDC/AC\tValue\tUnit\tRange\tAUTO\tNval\r\n";

// The most bytes putRow() writes for the row.
qsizetype mostBytes(const ReadingTable::Row &row);
// Writes the row's line at out; returns the end of what it wrote. TAB, CR and LF inside a field
// are written as blanks (a field cannot hold them).
char *putRow(char *out, const ReadingTable::Row &row);

// What is wrong with a line (without its line feed), or empty when nothing is: it ends in CR,
// has the eight parts and no control character, as putRow() makes it.
QString lineDamage(QByteArrayView line);

} // namespace JournalFormat
