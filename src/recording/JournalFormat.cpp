#include "recording/JournalFormat.h"

#include <charconv>

namespace JournalFormat {
namespace {

char *putNumber(char *out, const std::optional<qint32> &n)
{
    return n ? std::to_chars(out, out + 11, *n).ptr : out;
}

// A field in the 8-bit code page, the separators of the text form made blanks (a field cannot
// hold them). Texts of printable ASCII alone, what a meter sends, are narrowed in one pass with no
// branch per character; anything else takes the careful way.
char *putText(char *out, const QString &text)
{
    const char16_t *const p = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype size = text.size();
    unsigned outside = 0;
    for (qsizetype i = 0; i < size; ++i) {
        out[i] = char(p[i]);
        outside |= unsigned(char16_t(p[i] - 0x20) >= 0x60);
    }
    if (!outside)
        return out + size;
    const auto blank = [](char c) {
        return (c == '\t' || c == '\r' || c == '\n') ? ' ' : c;
    };
    bool ascii = true;
    for (qsizetype i = 0; i < size && ascii; ++i)
        ascii = p[i] < 0x80;
    if (ascii) {
        for (qsizetype i = 0; i < size; ++i)
            out[i] = blank(char(p[i]));
        return out + size;
    }
    const QByteArray bytes = text.toLocal8Bit();
    for (char c : bytes)
        *out++ = blank(c);
    return out;
}

} // namespace

qsizetype mostBytes(const ReadingTable::Row &row)
{
    // At most three bytes a character, two numbers and the separators.
    qsizetype most = 2 * 11 + 9;
    for (const QString *text :
         {&row.time, &row.dcAc, &row.value, &row.unit, &row.range, &row.autoText})
        most += 3 * text->size();
    return most;
}

char *putRow(char *out, const ReadingTable::Row &row)
{
    out = putNumber(out, row.no);
    for (const QString *text :
         {&row.time, &row.dcAc, &row.value, &row.unit, &row.range, &row.autoText}) {
        *out++ = '\t';
        out = putText(out, *text);
    }
    *out++ = '\t';
    out = putNumber(out, row.nval);
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

// What is wrong with a journal line (without its line feed), or empty when nothing is: it ends
// in CR, has the eight parts and no control character, as the writer makes it.
QString lineDamage(QByteArrayView line)
{
    if (!line.endsWith('\r'))
        return u"does not end in CR LF"_qs;
    line.chop(1);
    qsizetype tabs = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c == '\t') {
            ++tabs;
        } else if (c < 0x20 || c == 0x7F) {
            return u"holds the control character 0x%1 at byte %2"_qs
                .arg(uint(c), 2, 16, QChar(u'0'))
                .arg(i + 1);
        }
    }
    if (tabs != 7)
        return u"has %1 parts instead of 8"_qs.arg(tabs + 1);
    return {};
}

} // namespace JournalFormat
