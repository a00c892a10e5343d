#include "meter/ReadingValue.h"
#include "recording/FileScanning.h"
#include "recording/ReadingTable.h"
#include "recording/TableFiles.h"
#include "recording/TableWriting.h"
#include "support/LocaleTexts.h"
#include "support/ShownText.h"
#include "support/StrictInt.h"

#include <QHash>
#include <QStringDecoder>
#include <array>

namespace {

using Row = ReadingTable::Row;

// A CSV field: quoted when it holds a comma, a semicolon, a double quote, CR or LF, its quotes
// doubled. A surrogate without its other half has no UTF-8 form and becomes U+FFFD, as in the
// XML packet.
void appendCsvField(QString &out, QStringView text)
{
    bool quoted = false;
    bool plain = true; // no quote to double, no surrogate to look at
    for (const QChar c : text) {
        quoted = quoted || c == u',' || c == u';' || c == u'"' || c == u'\r' || c == u'\n';
        plain = plain && c != u'"' && !c.isSurrogate();
    }
    if (quoted)
        out.append(u'"');
    for (qsizetype i = 0; !plain && i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"') {
            out.append(u"\"\"");
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.append(text.mid(i, 2));
            ++i;
        } else {
            out.append(c.isSurrogate() ? QChar(QChar::ReplacementCharacter) : c);
        }
    }
    if (plain)
        out.append(text);
    if (quoted)
        out.append(u'"');
}

// A conversion of one column's texts, done once per distinct text: a recording repeats a few
// functions and ranges and a few thousand values.
template<class Convert> class Converted
{
public:
    explicit Converted(Convert convert)
        : m_convert(std::move(convert))
    {
    }
    const QString &operator()(const QString &text)
    {
        if (m_texts.size() > MaxEntries)
            m_texts.clear();
        auto it = m_texts.find(text);
        if (it == m_texts.end())
            it = m_texts.insert(text, m_convert(text));
        return *it;
    }

private:
    static constexpr qsizetype MaxEntries = 1 << 16;
    Convert m_convert;
    QHash<QString, QString> m_texts;
};

// The cells a row writes beyond its number and time, as people read them.
class ShownCells
{
public:
    void append(QString &out, const ReadingTable &table, qsizetype i)
    {
        const QString function = table.text(i, ReadingTable::DcAc);
        const QString unit = table.text(i, ReadingTable::Unit);
        const QString value = table.text(i, ReadingTable::Value);
        // Values repeat within a unit; the unit follows the function for engine speed.
        if (!m_started || function != m_function || unit != m_unit) {
            m_function = function;
            m_unit = unit;
            m_shownFunction = ReadingValue::shownFunction(TableWriting::trimmed(function));
            m_shownUnit = ReadingValue::shownUnit(unit, TableWriting::trimmed(function));
            m_values.clear();
        }
        auto it = m_values.find(value);
        if (it == m_values.end()) {
            if (m_values.size() > MaxValues)
                m_values.clear();
            const ReadingValue::Value v
                = ReadingValue::of(value, unit, TableWriting::trimmed(function));
            it = m_values.insert(
                value, {ReadingValue::shownValue(TableWriting::trimmed(value)), v.inBaseText()});
        }
        const QString range = table.text(i, ReadingTable::Range);
        if (!m_started || range != m_range) {
            m_range = range;
            m_shownRange = ReadingValue::shownRange(TableWriting::trimmed(range));
        }
        m_started = true;

        out.append(u',');
        appendCsvField(out, m_shownFunction);
        out.append(u',');
        appendCsvField(out, it->shown);
        out.append(u',');
        appendCsvField(out, m_shownUnit);
        out.append(u',');
        appendCsvField(out, m_shownRange);
        out.append(u',');
        appendCsvField(out, TableWriting::trimmed(table.text(i, ReadingTable::Auto)));
        out.append(u',');
        out.append(it->inBase);
    }

private:
    static constexpr qsizetype MaxValues = 1 << 16;
    struct ValueCells
    {
        QString shown;
        QString inBase;
    };
    bool m_started = false;
    QString m_function, m_unit, m_range;
    QString m_shownFunction, m_shownUnit, m_shownRange;
    QHash<QString, ValueCells> m_values;
};

// The cells of one CSV record and where they start.
struct Record
{
    std::vector<QString> cells;
    qsizetype line = 0; // the line the record starts on, from 1
};

// Reads RFC 4180 records separated by the given character, CR LF, LF or CR ending a record.
class CsvScanner
{
public:
    CsvScanner(QStringView text, QChar separator)
        : m_text(text)
        , m_separator(separator)
    {
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    qsizetype line() const { return m_line; }

    // False for a quoted cell that is not closed before the end of the text.
    bool next(Record &record)
    {
        record.cells.clear();
        record.line = m_line;
        QString cell;
        for (;;) {
            cell.resize(0);
            if (m_pos < m_text.size() && m_text[m_pos] == u'"') {
                ++m_pos;
                for (;;) {
                    if (m_pos >= m_text.size())
                        return false;
                    const QChar c = m_text[m_pos++];
                    if (c == u'"') {
                        if (m_pos < m_text.size() && m_text[m_pos] == u'"') {
                            cell.append(u'"');
                            ++m_pos;
                            continue;
                        }
                        break;
                    }
                    if (c == u'\n'
                        || (c == u'\r' && !(m_pos < m_text.size() && m_text[m_pos] == u'\n')))
                        ++m_line;
                    cell.append(c);
                }
            }
            // Unquoted text, or what follows a closing quote up to the separator.
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] != m_separator && m_text[m_pos] != u'\r'
                   && m_text[m_pos] != u'\n')
                ++m_pos;
            cell.append(m_text.mid(start, m_pos - start));
            record.cells.push_back(cell);
            if (m_pos < m_text.size() && m_text[m_pos] == m_separator) {
                ++m_pos;
                continue;
            }
            if (m_pos < m_text.size()) {
                m_pos += (m_text[m_pos] == u'\r' && m_pos + 1 < m_text.size()
                          && m_text[m_pos + 1] == u'\n')
                    ? 2
                    : 1;
                ++m_line;
            }
            return true;
        }
    }

private:
    QStringView m_text;
    QChar m_separator;
    qsizetype m_pos = 0;
    qsizetype m_line = 1;
};

// The separator of a file: the one of comma, semicolon and TAB that the header line holds most
// often outside quotes (a spreadsheet in a country of decimal commas writes semicolons).
QChar separatorOf(QStringView text)
{
    std::array<qsizetype, 3> counts {};
    constexpr std::array<char16_t, 3> candidates {u',', u';', u'\t'};
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        if (!quoted && (c == u'\r' || c == u'\n'))
            break;
        for (size_t i = 0; i < candidates.size(); ++i)
            counts[i] += !quoted && c == candidates[i];
    }
    size_t best = 0;
    for (size_t i = 1; i < candidates.size(); ++i)
        if (counts[i] > counts[best])
            best = i;
    return candidates[best];
}

QString decodedText(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    // Without valid UTF-8 the file came from a program that writes an 8-bit code page; Latin-1
    // keeps every byte, and the symbols of units (°, µ) where those code pages have them.
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text;
}

// A blank line (a spreadsheet may end its file with one); a line of empty cells is a row with
// empty fields, as the table can hold and our writer writes.
bool isBlankLine(const Record &record)
{
    return record.cells.size() == 1 && record.cells.front().trimmed().isEmpty();
}

} // namespace

bool TableFiles::saveCsv(const ReadingTable &table, const QString &path, QString *error)
{
    // The byte-order mark tells a spreadsheet the bytes are UTF-8; without it some read them in
    // the system's 8-bit code page.
    ShownCells cells;
    return TableWriting::writeRows(
        table, path, error, "\xEF\xBB\xBFNo,Time,DC/AC,Value,Unit,Range,AUTO,Value (SI)\r\n",
        [&](QString &chunk, qsizetype i) {
            TableWriting::appendNumber(chunk, table.integer(i, ReadingTable::No));
            chunk.append(u',');
            appendCsvField(chunk, TableWriting::trimmed(table.text(i, ReadingTable::Time)));
            cells.append(chunk, table, i);
            chunk.append(u"\r\n");
        },
        [](const QString &chunk) { return chunk.toUtf8(); });
}

bool TableFiles::readCsv(ReadingTable &table, QByteArrayView bytes, QString *error,
                         const QString &decimalSeparator)
{
    const auto failed = [&](qsizetype line, const QString &reason) {
        if (error)
            *error = QString(u"Line "_qs + QString::number(line) + u": "_qs + reason);
        return false;
    };
    const QString text = decodedText(bytes);
    if (text.trimmed().isEmpty()) {
        if (error)
            *error = u"The file is empty"_qs;
        return false;
    }
    const QChar separator = separatorOf(text);
    // TABs between the cells: the text form, saved under a ".csv" name by an earlier version.
    if (separator == u'\t')
        return readText(table, bytes, error);
    CsvScanner scanner(text, separator);
    Record record;
    if (!scanner.next(record))
        return failed(record.line, u"a quoted cell is not closed"_qs);

    // The columns by the names in the header; others (the value in its base unit) are not read.
    std::vector<std::optional<ReadingTable::Field>> columns;
    bool anyKnown = false;
    for (const QString &name : record.cells) {
        const QString trimmedName = name.trimmed();
        columns.push_back(trimmedName.compare(u"AUTO", Qt::CaseInsensitive) == 0
                              ? ReadingTable::Auto
                              : ReadingTable::fieldByName(trimmedName));
        anyKnown = anyKnown || columns.back();
    }
    if (!anyKnown)
        return failed(record.line,
                      u"the first line names none of the table's columns (No, Time, DC/AC, "
                      "Value, Unit, Range, AUTO)"_qs);

    const auto recordedValue = [&](const QString &shown) {
        return ReadingValue::recordedValue(shown, decimalSeparator);
    };
    Converted values(recordedValue);
    Converted functions([](const QString &shown) { return ReadingValue::recordedFunction(shown); });
    Converted ranges([](const QString &shown) { return ReadingValue::recordedRange(shown); });

    while (!scanner.atEnd()) {
        if (!scanner.next(record))
            return failed(record.line, u"a quoted cell is not closed"_qs);
        if (isBlankLine(record))
            continue;
        Row row;
        QString shownUnit;
        for (size_t i = 0; i < record.cells.size() && i < columns.size(); ++i) {
            if (!columns[i])
                continue;
            const QString cell = record.cells[i].trimmed();
            switch (*columns[i]) {
            case ReadingTable::No:
            case ReadingTable::Nval: {
                std::optional<qint32> number;
                if (!cell.isEmpty() && !(number = strictToInt(cell)))
                    return failed(record.line,
                                  u"'"_qs + ShownText::escaped(cell, 40)
                                      + u"' is not a whole number"_qs);
                (*columns[i] == ReadingTable::No ? row.no : row.nval) = number;
                break;
            }
            case ReadingTable::DcAc:
                row.dcAc = functions(cell);
                break;
            case ReadingTable::Value:
                row.value = values(cell);
                break;
            case ReadingTable::Unit:
                shownUnit = cell;
                break;
            case ReadingTable::Range:
                row.range = ranges(cell);
                break;
            case ReadingTable::Time:
            case ReadingTable::Auto:
            case ReadingTable::FieldCount:
                row.setText(*columns[i], cell);
                break;
            }
        }
        // The unit reads back by the function (the diode's "V" is recorded as "v").
        row.unit = ReadingValue::recordedUnit(shownUnit, row.dcAc);
        if (!table.append(row))
            return failed(record.line, u"there is no memory left for more rows"_qs);
    }
    return true;
}

bool TableFiles::loadCsv(ReadingTable &table, const QString &path, QString *error)
{
    QByteArray bytes;
    return FileScanning::readWholeFile(path, bytes, error)
        && readCsv(table, bytes, error, LocaleTexts::decimalSeparatorText());
}
