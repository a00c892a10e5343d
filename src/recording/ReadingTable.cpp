/*
 * Stores reading rows compactly and gives them back as text or numbers. append() cuts each text to
 * TextLength characters, interns the six text fields into per-field pools, or packs a clock-style
 * time into the row itself, and writes one fixed-size Stored record into 16384-row blocks. Readers
 * resolve pool indexes or unpack the time, and row() rebuilds a Row from text() and integer().
 * Blocks are owned through shared pointers and also kept as plain pointers, so snapshot() can
 * share them while this table keeps appending. A bad_alloc, real or raised by the block limit,
 * becomes a false return from append().
 */
#include "recording/ReadingTable.h"

#include <new>

namespace {

// Keeps the first TextLength characters. A 25-character text becomes 20, or 19 when characters 19
// and 20 would split a surrogate pair.
QString cut(const QString &text)
{
    if (text.size() <= ReadingTable::TextLength)
        return text;
    // A character in two halves (a surrogate pair) is kept whole or left out whole.
    qsizetype length = ReadingTable::TextLength;
    // text[length] exists here because the text is longer than TextLength.
    if (text[length - 1].isHighSurrogate() && text[length].isLowSurrogate())
        --length;
    return text.left(length);
}

// A time stamp "hh:mm:ss" (any one separator character) is kept in the row itself instead of in
// the Time pool: bit 31 marks it, bits 0..16 hold the second of the day and bits 17..30 the
// separator. A day of readings would otherwise put 86400 texts into the pool.
constexpr std::uint32_t PackedTime = 0x80000000u;

// True only for two ASCII digits whose value is below the limit: "59" passes with limit 60, "60"
// fails.
bool isTwoDigits(QChar a, QChar b, int limit)
{
    return a >= u'0' && a <= u'9' && b >= u'0' && b <= u'9'
        && (a.unicode() - u'0') * 10 + (b.unicode() - u'0') < limit;
}

std::optional<std::uint32_t> packTime(const QString &t)
{
    // The separator must be the same at positions 2 and 5, fit the 14 separator bits (below
    // 0x4000), and not be a digit.
    if (t.size() != 8 || t[2] != t[5] || t[2].unicode() >= 0x4000 || t[2].isDigit())
        return std::nullopt;
    if (!isTwoDigits(t[0], t[1], 24) || !isTwoDigits(t[3], t[4], 60)
        || !isTwoDigits(t[6], t[7], 60))
        return std::nullopt;
    auto two = [&t](int i) {
        return std::uint32_t((t[i].unicode() - u'0') * 10 + (t[i + 1].unicode() - u'0'));
    };
    // "12:34:56" gives 12*3600 + 34*60 + 56 = 45296. The largest value, 86399, fits in the 17 low
    // bits.
    const std::uint32_t seconds = two(0) * 3600 + two(3) * 60 + two(6);
    return PackedTime | (std::uint32_t(t[2].unicode()) << 17) | seconds;
}

QString unpackTime(std::uint32_t packed)
{
    // Reverses packTime: 45296 splits back into 12, 754 % 60 = 34, and 56, each written as two
    // digits around the stored separator.
    const std::uint32_t seconds = packed & 0x1FFFF;
    const QChar separator(char16_t((packed >> 17) & 0x3FFF));
    const std::uint32_t parts[] = {seconds / 3600, seconds / 60 % 60, seconds % 60};
    QString text(8, separator);
    for (int i = 0; i < 3; ++i) {
        text[i * 3] = QChar(char16_t(u'0' + parts[i] / 10));
        text[i * 3 + 1] = QChar(char16_t(u'0' + parts[i] % 10));
    }
    return text;
}

} // namespace

const QStringList &ReadingTable::fieldNames()
{
    static const QStringList names {u"No"_qs,   u"Time"_qs,  u"DC/AC"_qs, u"Value"_qs,
                                    u"Unit"_qs, u"Range"_qs, u"Auto"_qs,  u"Nval"_qs};
    return names;
}

std::optional<ReadingTable::Field> ReadingTable::fieldByName(QStringView name)
{
    const QStringList &names = fieldNames();
    for (int i = 0; i < names.size(); ++i)
        if (name.compare(names[i], Qt::CaseInsensitive) == 0)
            return Field(i);
    return std::nullopt;
}

QString ReadingTable::Row::text(Field f) const
{
    switch (f) {
    case No:
        return no ? QString::number(*no) : QString();
    case Time:
        return time;
    case DcAc:
        return dcAc;
    case Value:
        return value;
    case Unit:
        return unit;
    case Range:
        return range;
    case Auto:
        return autoText;
    case Nval:
        return nval ? QString::number(*nval) : QString();
    case FieldCount:
        break;
    }
    return {};
}

void ReadingTable::Row::setText(Field f, const QString &text)
{
    switch (f) {
    case Time:
        time = cut(text);
        break;
    case DcAc:
        dcAc = cut(text);
        break;
    case Value:
        value = cut(text);
        break;
    case Unit:
        unit = cut(text);
        break;
    case Range:
        range = cut(text);
        break;
    case Auto:
        autoText = cut(text);
        break;
    case No:
    case Nval:
    case FieldCount:
        break;
    }
}

// Empty text always maps to id 0, the empty string every pool starts with. Any other text gets its
// existing id, or the next free index on first sight.
std::uint32_t ReadingTable::Pool::intern(const QString &text)
{
    if (text.isEmpty())
        return EmptyText;
    const auto it = index.constFind(text);
    if (it != index.cend())
        return *it;
    const auto id = std::uint32_t(texts.size());
    texts.append(text);
    index.insert(text, id);
    return id;
}

bool ReadingTable::append(const Row &row)
{
    try {
        appendStored(row);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

void ReadingTable::appendStored(const Row &row)
{
    Stored s {};
    s.no = row.no.value_or(0);
    s.nval = row.nval.value_or(0);
    // Bit 0 marks an empty No and bit 1 an empty Nval, so a stored 0 is told apart from no number.
    s.nulls = std::uint8_t((row.no ? 0 : 1) | (row.nval ? 0 : 2));
    const QString *texts[]
        = {&row.time, &row.dcAc, &row.value, &row.unit, &row.range, &row.autoText};
    const std::optional<std::uint32_t> packed = packTime(row.time);
    s.texts[0] = packed ? *packed : m_pools[0].intern(cut(row.time));
    for (int i = 1; i < 6; ++i)
        s.texts[i] = m_pools[i].intern(cut(*texts[i]));
    // Also true for the first row, since 0 rows equals 0 blocks times ChunkRows.
    if (m_count == qsizetype(m_chunks.size()) * ChunkRows) {
        if (m_blockLimit > 0 && qsizetype(m_chunks.size()) >= m_blockLimit)
            throw std::bad_alloc();
        // Room in both lists first, so running out of memory leaves them alike.
        std::shared_ptr<Stored[]> block
            = std::make_shared_for_overwrite<Stored[]>(size_t(ChunkRows));
        // With capacity secured first, the push_back on m_blocks cannot throw after m_chunks has
        // already taken the block.
        if (m_blocks.size() == m_blocks.capacity())
            m_blocks.reserve(m_blocks.size() * 2 + 1);
        m_chunks.push_back(block);
        m_blocks.push_back(block.get());
    }
    // Row 16384 lands in the second block at slot 0.
    m_blocks.back()[size_t(m_count % ChunkRows)] = s;
    ++m_count;
}

QString ReadingTable::text(qsizetype index, Field f) const
{
    const Stored &s = stored(index);
    if (f == No)
        return s.nulls & 1 ? QString() : QString::number(s.no);
    if (f == Nval)
        return s.nulls & 2 ? QString() : QString::number(s.nval);
    // Time through Auto are consecutive enum values, so Time uses pool 0 and Auto uses pool 5.
    const int pool = int(f) - int(Time);
    const std::uint32_t id = s.texts[pool];
    // Only Time ids can carry the packed bit; other fields always index their pool.
    if (f == Time && (id & PackedTime))
        return unpackTime(id);
    return m_pools[pool].texts[id];
}

std::optional<qint32> ReadingTable::integer(qsizetype index, Field f) const
{
    const Stored &s = stored(index);
    if (f == No && !(s.nulls & 1))
        return s.no;
    if (f == Nval && !(s.nulls & 2))
        return s.nval;
    return std::nullopt;
}

ReadingTable::Row ReadingTable::row(qsizetype index) const
{
    Row r;
    r.no = integer(index, No);
    r.nval = integer(index, Nval);
    r.time = text(index, Time);
    r.dcAc = text(index, DcAc);
    r.value = text(index, Value);
    r.unit = text(index, Unit);
    r.range = text(index, Range);
    r.autoText = text(index, Auto);
    return r;
}

// Copies block pointers and the pools. The block limit is not copied, so a snapshot has none.
ReadingTable::ReadingTable(const ReadingTable &other, SnapshotOf)
    : m_chunks(other.m_chunks)
    , m_blocks(other.m_blocks)
    , m_count(other.m_count)
    , m_pools(other.m_pools)
{
}

std::shared_ptr<const ReadingTable> ReadingTable::snapshot() const
{
    return std::shared_ptr<const ReadingTable>(new ReadingTable(*this, SnapshotOf {}));
}

void ReadingTable::clear()
{
    // Swapping with empty vectors releases their capacity too. Blocks still shared by a snapshot
    // live on through its shared pointers.
    std::vector<std::shared_ptr<Stored[]>>().swap(m_chunks);
    std::vector<Stored *>().swap(m_blocks);
    m_count = 0;
    m_pools = {};
}

qsizetype ReadingTable::memoryUsed() const
{
    // Counts whole blocks, partly filled ones included, plus the capacity of both pointer vectors.
    qsizetype bytes = qsizetype(m_chunks.size()) * ChunkRows * qsizetype(sizeof(Stored))
        + qsizetype(m_chunks.capacity() * sizeof(m_chunks[0]))
        + qsizetype(m_blocks.capacity() * sizeof(m_blocks[0]));
    for (const Pool &p : m_pools) {
        for (const QString &t : p.texts)
            bytes += qsizetype(sizeof(QString)) + t.capacity() * 2 + 16;
        bytes += p.index.size() * qsizetype(sizeof(QString) + sizeof(std::uint32_t) + 16);
    }
    return bytes;
}
