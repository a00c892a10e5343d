/*
 * Summarises a reading table for plotting: each row is reduced to a four-byte index into
 * deduplicated readings, and runs of rows with the same time are kept in their own list. For the
 * chosen unit, a min/max tree over blocks of BlockRows rows and exact 128-bit running sums at each
 * block start are also kept. update() passes each new row through distinctOf, readTime and
 * addToUnit. A change of unit, or a value that no longer fits the current scale, triggers
 * rebuildUnit, which picks a scale again and re-adds every row. span() and statistics() combine
 * scans of partial blocks with tree nodes and prefix sums, and the time queries binary-search the
 * time runs.
 */
#include "plot/RecordingSummary.h"

#include "meter/ReadingValue.h"
#include "recording/ReadingTable.h"

#include <algorithm>

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
// A value is counted in at most this many digits of the scale: the sums of ten million of them
// and of their squares stay far inside 128 bits.
constexpr int CountedDigits = 12;
// The scale is at least this fine, so a finer range coming in later rarely changes it.
constexpr int DefaultScale = -6;

// Callers keep n between 0 and 18, so 10^n fits in qint64; n of zero or less yields 1.
qint64 powerOfTen(int n)
{
    qint64 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// Counts the decimal digits of the magnitude, for example 12345 gives 5; zero counts as one digit.
int digitsOf(qint64 mantissa)
{
    int digits = 1;
    for (qint64 m = mantissa < 0 ? -mantissa : mantissa; m >= 10; m /= 10)
        ++digits;
    return digits;
}

// "hh:mm:ss" with any one separator, a one-digit hour allowed, a fraction after the seconds
// ignored: the second of the day.
std::optional<double> secondOfDay(const QString &text)
{
    qsizetype i = 0;
    int parts[3] = {0, 0, 0};
    for (int p = 0; p < 3; ++p) {
        int digits = 0;
        // Each part takes at most two digits; the first may have one, the minute and second must
        // have exactly two.
        while (i < text.size() && text[i].isDigit() && digits < 2) {
            parts[p] = parts[p] * 10 + text[i].digitValue();
            ++i;
            ++digits;
        }
        if (digits == 0 || (p > 0 && digits != 2))
            return std::nullopt;
        if (p < 2) {
            // Any single non-digit separates the parts, so "9.05.30" reads like "9:05:30", which
            // gives 9·3600 + 5·60 + 30 = 32730.
            if (i >= text.size() || text[i].isDigit())
                return std::nullopt;
            ++i;
        }
    }
    // A third digit after the seconds rejects the text; a fraction or any other non-digit tail is
    // left unread.
    if (i < text.size() && text[i].isDigit())
        return std::nullopt;
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59)
        return std::nullopt;
    return parts[0] * 3600.0 + parts[1] * 60.0 + parts[2];
}

} // namespace

void RecordingSummary::Leaves::push(std::uint32_t v)
{
    // A new chunk is allocated only when every slot so far is filled: at size 16384 with one
    // chunk, the value goes to slot 0 of a second chunk. Slots are left uninitialised because only
    // indices below size are ever read.
    if (size == qsizetype(chunks.size()) * Chunk)
        chunks.push_back(std::make_unique_for_overwrite<std::uint32_t[]>(size_t(Chunk)));
    chunks.back()[size_t(size % Chunk)] = v;
    ++size;
}

void RecordingSummary::clear()
{
    // The unit's name is taken before the reset because unit indices start again from zero;
    // unitIndex then registers it as the first unit so returning rows map onto it.
    const int chosen = m_unitChosen ? m_unit : -1;
    const QString chosenUnit = chosen >= 0 ? m_units[chosen] : QString();
    *this = RecordingSummary();
    // A unit chosen by name stays chosen for rows that come again.
    if (!chosenUnit.isEmpty()) {
        m_unit = unitIndex(chosenUnit);
        m_unitChosen = true;
    }
}

bool RecordingSummary::update(const ReadingTable &table,
                              const std::function<bool(qsizetype)> &progress)
{
    // A table with fewer rows than the summary holds was replaced or cleared, so every row is read
    // again.
    if (table.rowCount() < rowCount())
        clear();
    const qsizetype end = table.rowCount();
    for (qsizetype row = rowCount(); row < end; ++row) {
        // Progress is asked at row 0 and every 65536 rows after; a stop leaves each row read so
        // far fully added, leaves, times and tree alike.
        if (progress && row % 65536 == 0 && !progress(row))
            return false;
        const std::uint32_t leaf = distinctOf(table, row);
        m_leaves.push(leaf);
        readTime(table, row);
        if (const int unit = m_distinct[leaf].unit; unit >= 0)
            m_newestUnit = unit;
        addToUnit(row);
    }
    // Rows in the loop were added for the previous unit; following the newest unit means
    // recounting all of them once at the end rather than per row.
    if (!m_unitChosen && m_unit != m_newestUnit) {
        m_unit = m_newestUnit;
        rebuildUnit();
    }
    if (progress)
        progress(rowCount());
    return true;
}

std::uint32_t RecordingSummary::distinctOf(const ReadingTable &table, qsizetype row)
{
    const std::optional<qint32> nval = table.integer(row, ReadingTable::Nval);
    const Key key {table.textKey(row, ReadingTable::Value), table.textKey(row, ReadingTable::Unit),
                   table.textKey(row, ReadingTable::DcAc), nval.value_or(0), nval.has_value()};
    Cached &cached = m_cache[(key.value * 2654435761u ^ key.unit * 40503u ^ key.function * 977u
                              ^ std::uint32_t(key.nval) * 19u)
                             % m_cache.size()];
    if (cached.distinct != std::numeric_limits<std::uint32_t>::max() && cached.key == key)
        return cached.distinct;
    cached.key = key;
    if (const auto found = m_distinctIndex.constFind(key); found != m_distinctIndex.cend())
        return cached.distinct = *found;

    const ReadingValue::Value v = ReadingValue::of(table.text(row, ReadingTable::Value),
                                                   table.text(row, ReadingTable::Unit),
                                                   table.text(row, ReadingTable::DcAc));
    Distinct d {};
    d.value = v.isNumber() ? v.inUnit() : std::numeric_limits<double>::quiet_NaN();
    d.mantissa = v.negative ? -v.mantissa : v.mantissa;
    // The exponent is clamped to fit qint16.
    d.exponent = qint16(std::clamp(v.exponent, -1000, 1000));
    d.nval = key.nval;
    d.hasNval = key.hasNval;
    // A reading with no shown unit gets -1 and is a gap for every unit.
    d.unit = qint16(v.unit.shown.isEmpty() ? -1 : unitIndex(v.unit.shown));
    m_distinct.push_back(d);
    const auto index = std::uint32_t(m_distinct.size() - 1);
    m_distinctIndex.insert(key, index);
    return cached.distinct = index;
}

int RecordingSummary::unitIndex(const QString &shown)
{
    if (const auto found = m_unitIndex.constFind(shown); found != m_unitIndex.cend())
        return *found;
    // qint16 holds the index; a table holds few units, a hostile file may hold more.
    if (m_units.size() >= 32000)
        return -1;
    m_units.append(shown);
    m_unitIndex.insert(shown, int(m_units.size() - 1));
    return int(m_units.size() - 1);
}

void RecordingSummary::readTime(const ReadingTable &table, qsizetype row)
{
    const std::uint32_t key = table.textKey(row, ReadingTable::Time);
    // Consecutive rows with the same time text are skipped without parsing. A text that fails to
    // parse still becomes the last key, so its repeats are skipped too.
    if (m_timeSeen && key == m_lastTimeKey)
        return;
    m_timeSeen = true;
    m_lastTimeKey = key;
    const std::optional<double> ofDay = secondOfDay(table.text(row, ReadingTable::Time));
    if (!ofDay)
        return;
    // A time earlier than the last parsed one starts a new day: 23:59:59 followed by 00:00:01
    // gives 86401 seconds.
    if (m_lastOfDay >= 0 && *ofDay < m_lastOfDay)
        m_daySeconds += 86400;
    m_lastOfDay = *ofDay;
    const double seconds = m_daySeconds + *ofDay;
    // m_times holds one entry per change of seconds, with the first row that has them.
    if (!m_times.empty() && m_times.back().seconds == seconds)
        return;
    m_times.push_back({row, seconds});
}

int RecordingSummary::unitOfRow(qsizetype row) const
{
    return row >= 0 && row < rowCount() ? m_distinct[m_leaves[row]].unit : -1;
}

void RecordingSummary::setUnit(int unit)
{
    // A negative unit un-chooses, so the summary follows the newest unit again.
    m_unitChosen = unit >= 0;
    const int wanted = unit >= 0 && unit < m_units.size() ? unit : m_newestUnit;
    if (wanted == m_unit)
        return;
    m_unit = wanted;
    rebuildUnit();
}

std::optional<double> RecordingSummary::value(qsizetype row) const
{
    if (row < 0 || row >= rowCount() || m_unit < 0)
        return std::nullopt;
    const Distinct &d = m_distinct[m_leaves[row]];
    if (d.unit != m_unit || std::isnan(d.value))
        return std::nullopt;
    return d.value;
}

std::optional<qint32> RecordingSummary::count(qsizetype row) const
{
    if (!value(row))
        return std::nullopt;
    const Distinct &d = m_distinct[m_leaves[row]];
    return d.hasNval ? std::optional<qint32>(d.nval) : std::nullopt;
}

bool RecordingSummary::chooseScale()
{
    m_minExponent = std::numeric_limits<int>::max();
    m_maxMagnitude = std::numeric_limits<int>::min();
    // Only numeric readings of the chosen unit decide the scale; a zero mantissa adds no
    // magnitude.
    for (const Distinct &d : m_distinct) {
        if (d.unit != m_unit || std::isnan(d.value))
            continue;
        m_minExponent = std::min(m_minExponent, int(d.exponent));
        if (d.mantissa != 0)
            m_maxMagnitude = std::max(m_maxMagnitude, digitsOf(d.mantissa) + d.exponent);
    }
    // The scale is the finer of the default and the finest exponent, but never finer than the
    // largest magnitude minus CountedDigits. For 1.234 (1234·10^-3) and 250 (25·10^1), the finest
    // exponent is -3 and the magnitude is 3, so the scale stays -6. For 5·10^9, the magnitude is
    // 10, so the scale is -2 and finer digits are rounded.
    int scale = DefaultScale;
    if (m_minExponent != std::numeric_limits<int>::max())
        scale = std::min(scale, m_minExponent);
    if (m_maxMagnitude != std::numeric_limits<int>::min())
        scale = std::max(scale, m_maxMagnitude - CountedDigits);
    const bool changed = scale != m_scale;
    m_scale = scale;
    return changed;
}

// The value counted in 10^m_scale; nullopt when it does not fit the scale (and one must be
// chosen again). A value finer than a scale that the largest values force is rounded.
std::optional<qint64> RecordingSummary::scaled(const Distinct &d) const
{
    if (d.mantissa == 0)
        return 0;
    // With mantissa 1234, exponent -3 and scale -6, the shift is 3 and the count is 1234000.
    const int shift = d.exponent - m_scale;
    if (digitsOf(d.mantissa) + shift > CountedDigits)
        return std::nullopt;
    if (shift >= 0)
        return d.mantissa * powerOfTen(shift);
    // A value finer than every exponent the scale was chosen for needs a new scale; a value finer
    // only because large values forced a coarse scale is rounded below.
    if (d.exponent < m_minExponent)
        return std::nullopt;
    // Past 10^18 the power would overflow qint64, and every 12-digit mantissa rounds to zero
    // anyway.
    if (-shift > 18)
        return 0;
    const qint64 p = powerOfTen(-shift);
    const qint64 half = p / 2;
    // Rounds half away from zero: 1234·10^-3 at scale -2 gives (1234 + 5) / 10 = 123.
    return d.mantissa >= 0 ? (d.mantissa + half) / p : -((-d.mantissa + half) / p);
}

void RecordingSummary::addToUnit(qsizetype row)
{
    const qsizetype block = row / BlockRows;
    // At each block's first row, the sums before it are stored, and an empty leaf whose inverted
    // extremes any value widens is appended.
    if (row % BlockRows == 0) {
        m_prefix.push_back(m_total);
        if (m_levels.empty())
            m_levels.emplace_back();
        const Node empty {Infinity, -Infinity, std::numeric_limits<qint32>::max(),
                          std::numeric_limits<qint32>::min()};
        m_levels[0].push_back(empty);
        // Every level keeps a node over each pair below it, up to a single top node.
        for (size_t k = 1; k < m_levels.size() || m_levels[k - 1].size() > 1; ++k) {
            if (k == m_levels.size())
                m_levels.emplace_back();
            const std::vector<Node> &below = m_levels[k - 1];
            std::vector<Node> &level = m_levels[k];
            while (level.size() < (below.size() + 1) / 2) {
                const size_t i = level.size();
                Node n = below[2 * i];
                if (2 * i + 1 < below.size()) {
                    const Node &o = below[2 * i + 1];
                    n = {std::min(n.min, o.min), std::max(n.max, o.max),
                         std::min(n.countMin, o.countMin), std::max(n.countMax, o.countMax)};
                }
                level.push_back(n);
            }
        }
    }
    if (m_unit < 0)
        return;
    const Distinct &d = m_distinct[m_leaves[row]];
    if (d.unit != m_unit || std::isnan(d.value))
        return;
    const std::optional<qint64> v = scaled(d);
    // rebuildUnit covers this row as well, because its leaf is already pushed, so this call must
    // return without adding it again.
    if (!v) {
        // A value finer or larger than the scale holds: count every row in a new one.
        chooseScale();
        rebuildUnit();
        return;
    }
    m_total.add(*v);
    // The newest row of the unit with a nonzero Nval sets the value of one count.
    if (d.hasNval && d.nval != 0)
        m_valuePerCount = d.value / d.nval;
    // A row without Nval uses inverted sentinels, so it leaves the count extremes of the nodes
    // unchanged.
    const qint32 countMin = d.hasNval ? d.nval : std::numeric_limits<qint32>::max();
    const qint32 countMax = d.hasNval ? d.nval : std::numeric_limits<qint32>::min();
    size_t i = size_t(block);
    for (std::vector<Node> &level : m_levels) {
        Node &n = level[i];
        // The walk up stops at the first node that already contains the row, because every
        // ancestor contains that node.
        if (d.value >= n.min && d.value <= n.max && countMin >= n.countMin
            && countMax <= n.countMax)
            break; // the nodes above hold it already
        n = {std::min(n.min, d.value), std::max(n.max, d.value), std::min(n.countMin, countMin),
             std::max(n.countMax, countMax)};
        i /= 2;
    }
}

// Costs one pass over every row. It runs when the unit changes, or when a value does not fit the
// scale that chooseScale sets here.
void RecordingSummary::rebuildUnit()
{
    m_levels.clear();
    m_prefix.clear();
    m_total = Sums();
    m_valuePerCount.reset();
    chooseScale();
    const qsizetype rows = rowCount();
    m_prefix.reserve(size_t((rows + BlockRows - 1) / BlockRows));
    for (qsizetype row = 0; row < rows; ++row)
        addToUnit(row);
}

RecordingSummary::Sums RecordingSummary::sumsBefore(qsizetype row) const
{
    const qsizetype block = row / BlockRows;
    // For row 130, prefix[2] covers rows 0 to 127 and rows 128 and 129 are added. A row on a block
    // boundary with no prefix entry yet is the end of the table, so the total is used.
    Sums s = block < qsizetype(m_prefix.size()) ? m_prefix[size_t(block)] : m_total;
    if (block < qsizetype(m_prefix.size()))
        leafSums(block * BlockRows, row, s);
    return s;
}

void RecordingSummary::leafSums(qsizetype first, qsizetype end, Sums &into) const
{
    for (qsizetype row = first; row < end; ++row) {
        const Distinct &d = m_distinct[m_leaves[row]];
        if (d.unit == m_unit && !std::isnan(d.value))
            into.add(scaled(d).value_or(0));
    }
}

RecordingSummary::Span RecordingSummary::span(qsizetype first, qsizetype end) const
{
    // The range is clamped to the rows held; an empty range or no chosen unit gives the Span
    // defaults, with NaN extremes.
    first = std::clamp<qsizetype>(first, 0, rowCount());
    end = std::clamp<qsizetype>(end, first, rowCount());
    Span s;
    if (m_unit < 0 || first == end)
        return s;
    double lo = Infinity;
    double hi = -Infinity;
    qint32 countLo = std::numeric_limits<qint32>::max();
    qint32 countHi = std::numeric_limits<qint32>::min();
    auto scan = [&](qsizetype a, qsizetype b) {
        for (qsizetype row = a; row < b; ++row) {
            const Distinct &d = m_distinct[m_leaves[row]];
            if (d.unit != m_unit || std::isnan(d.value))
                continue;
            ++s.count;
            lo = std::min(lo, d.value);
            hi = std::max(hi, d.value);
            if (d.hasNval) {
                countLo = std::min(countLo, d.nval);
                countHi = std::max(countHi, d.nval);
            }
        }
    };
    // Only whole blocks go through the tree. For rows 10 to 300, rows 10 to 63 and 256 to 299 are
    // scanned, and blocks 1 to 3 are taken from leaf 1 and from level-1 node 1.
    qsizetype firstBlock = (first + BlockRows - 1) / BlockRows;
    qsizetype endBlock = end / BlockRows;
    // With no whole block inside the range, all of its rows are scanned.
    if (firstBlock >= endBlock) {
        scan(first, end);
    } else {
        scan(first, firstBlock * BlockRows);
        scan(endBlock * BlockRows, end);
        auto prefixAt = [this](qsizetype block) -> const Sums & {
            return block < qsizetype(m_prefix.size()) ? m_prefix[size_t(block)] : m_total;
        };
        // Prefix counts include only numeric rows of the unit, so their difference counts the
        // whole blocks.
        s.count += prefixAt(endBlock).count - prefixAt(firstBlock).count;
        auto take = [&](const Node &n) {
            lo = std::min(lo, n.min);
            hi = std::max(hi, n.max);
            countLo = std::min(countLo, n.countMin);
            countHi = std::max(countHi, n.countMax);
        };
        size_t i = size_t(firstBlock);
        size_t j = size_t(endBlock);
        // A bottom-up segment-tree walk: an odd left end takes its node and moves right, an odd
        // right end takes the node left of it, and both then move to their parents.
        for (size_t k = 0; i < j; ++k, i /= 2, j /= 2) {
            if (i & 1)
                take(m_levels[k][i++]);
            if (j & 1)
                take(m_levels[k][--j]);
        }
    }
    // When no counted row had an Nval, countMin and countMax keep their sentinels.
    if (s.count > 0) {
        s.min = lo;
        s.max = hi;
        s.countMin = countLo;
        s.countMax = countHi;
    }
    return s;
}

RecordingSummary::Statistics RecordingSummary::statistics(qsizetype first, qsizetype end) const
{
    first = std::clamp<qsizetype>(first, 0, rowCount());
    end = std::clamp<qsizetype>(end, first, rowCount());
    Statistics st;
    const Span s = span(first, end);
    st.count = s.count;
    if (s.count == 0)
        return st;
    st.min = s.min;
    st.max = s.max;
    // Sum and squares are differences of exact 128-bit prefix sums, in units of 10^m_scale.
    const Sums to = sumsBefore(end);
    const Sums from = sumsBefore(first);
    const Int128 n = to.count - from.count;
    const Int128 sum = to.sum - from.sum;
    const Int128 squares = to.squares - from.squares;
    long double unit = 1;
    for (int i = 0; i < (m_scale < 0 ? -m_scale : m_scale); ++i)
        unit *= 10;
    auto inUnit = [&](long double counted) {
        return m_scale < 0 ? counted / unit : counted * unit;
    };
    // The mean is converted back from counts: a sum of 3000000 over 2 rows at scale -6 gives 1.5.
    st.mean = double(inUnit((long double)sum / (long double)n));
    if (n < 2)
        return st;
    // n·Σx² − (Σx)² is exact while it fits; past that (never for a meter's values) in long
    // double from the mean.
    Int128 nSquares;
    Int128 sumSquared;
    long double variance;
    // __builtin_mul_overflow, a GCC and Clang builtin, reports whether either product overflowed
    // 128 bits. Only then is the long-double path used, clamped at zero against rounding.
    if (!__builtin_mul_overflow(n, squares, &nSquares)
        && !__builtin_mul_overflow(sum, sum, &sumSquared)) {
        variance = (long double)(nSquares - sumSquared) / ((long double)n * (long double)(n - 1));
    } else {
        const long double mean = (long double)sum / (long double)n;
        variance = ((long double)squares - (long double)sum * mean) / (long double)(n - 1);
        variance = std::max(variance, 0.0L);
    }
    // The variance is in squared counts, so its root converts with the same factor as the mean.
    st.stddev = double(inUnit(std::sqrt(variance)));
    return st;
}

double RecordingSummary::seconds(qsizetype row) const
{
    // The run just before the first run starting after the row holds the row's time.
    auto after = std::upper_bound(m_times.begin(), m_times.end(), row,
                                  [](qsizetype r, const TimeRun &t) { return r < t.firstRow; });
    if (after == m_times.begin())
        return NoTime;
    return std::prev(after)->seconds;
}

qsizetype RecordingSummary::rowAtSeconds(double seconds) const
{
    auto at = std::lower_bound(m_times.begin(), m_times.end(), seconds,
                               [](const TimeRun &t, double s) { return t.seconds < s; });
    if (at == m_times.end())
        return rowCount();
    // When the first run already meets the time, row 0 is returned, so rows before the first time
    // stamp are included.
    return at == m_times.begin() ? 0 : at->firstRow;
}

void RecordingSummary::rowsAtSeconds(const double *seconds, qsizetype count, qsizetype *rows) const
{
    const auto before = [](const TimeRun &t, double s) {
        return t.seconds < s;
    };
    const size_t size = m_times.size();
    size_t at = 0;
    for (qsizetype i = 0; i < count; ++i) {
        // Gallop from the last place, then search the last step's span.
        size_t step = 1;
        size_t low = at;
        // Needs ascending seconds: each search starts at the previous result. The step doubles
        // until m_times[low + step] reaches the target, and lower_bound then searches only up to
        // one past that entry.
        while (low + step < size && m_times[low + step].seconds < seconds[i]) {
            low += step;
            step *= 2;
        }
        const size_t high = std::min(size, low + step + 1);
        at = size_t(std::lower_bound(m_times.begin() + qsizetype(low),
                                     m_times.begin() + qsizetype(high), seconds[i], before)
                    - m_times.begin());
        if (at == size)
            rows[i] = rowCount();
        else
            rows[i] = at == 0 ? 0 : m_times[at].firstRow;
    }
}

qsizetype RecordingSummary::memoryUsed() const
{
    // An estimate: every chunk counts as full, and each hash entry is given eight bytes of
    // overhead.
    qsizetype bytes = qsizetype(m_leaves.chunks.size()) * Leaves::Chunk * 4;
    bytes += qsizetype(m_distinct.capacity() * sizeof(Distinct));
    bytes += m_distinctIndex.capacity() * qsizetype(sizeof(Key) + sizeof(std::uint32_t) + 8);
    for (const std::vector<Node> &level : m_levels)
        bytes += qsizetype(level.capacity() * sizeof(Node));
    bytes += qsizetype(m_prefix.capacity() * sizeof(Sums));
    bytes += qsizetype(m_times.capacity() * sizeof(TimeRun));
    return bytes;
}
