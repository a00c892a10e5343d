#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class ReadingTable;

// What a plot of the reading table reads instead of the rows: every row's value in its unit,
// kept once per distinct (value, unit, function, Nval) so a row costs four bytes; for one unit
// at a time, the minimum and maximum of every power-of-two span of rows (a tree over blocks of
// BlockRows rows) and running sums at each block's start. Any span's extremes then take about
// two tree entries per level and at most two blocks of rows, and its statistics two running
// sums and the same rows. Rows of other units and rows without a number (overload, open input)
// are gaps.
//
// The sums are exact: each value of the unit is an integer count of 10^scale units (the scale
// chosen fine enough for every value the unit has), added up in 128 bits.
class RecordingSummary
{
public:
    static constexpr qsizetype BlockRows = 64;
    static constexpr double NoTime = std::numeric_limits<double>::quiet_NaN();

    // Reads the rows of the table that the summary does not hold yet. progress (when given) is
    // called now and then with the rows held so far; returning false stops the reading there
    // (the rows read so far stay). A table that was cleared or shrank starts the summary afresh.
    bool update(const ReadingTable &table, const std::function<bool(qsizetype)> &progress = {});
    void clear();
    qsizetype rowCount() const { return m_leaves.size; }

    // The units present, as people write them, in the order their first rows came.
    const QStringList &units() const { return m_units; }
    // The unit of a row (index into units()), or -1 for a row without one.
    int unitOfRow(qsizetype row) const;
    // The unit of the newest row that has one, or -1.
    int newestUnit() const { return m_newestUnit; }
    // The unit the extremes and statistics are for; -1 for none. Until one is chosen, the
    // first update chooses the newest row's.
    int unit() const { return m_unit; }
    void setUnit(int unit);

    // A row's value in the chosen unit; nullopt for a gap.
    std::optional<double> value(qsizetype row) const;
    // The value of one display count in the chosen unit, by the newest row of the unit whose
    // count is not zero (its range's decimal point): how an alarm limit in counts reads there.
    std::optional<double> valuePerCount() const { return m_valuePerCount; }
    // A row's Nval where it is a number of the chosen unit.
    std::optional<qint32> count(qsizetype row) const;

    struct Span
    {
        qsizetype count = 0; // rows of the unit with a number
        double min = std::numeric_limits<double>::quiet_NaN();
        double max = std::numeric_limits<double>::quiet_NaN();
        qint32 countMin = 0; // the smallest and largest Nval among them
        qint32 countMax = 0;
    };
    // The rows [first, end) of the chosen unit.
    Span span(qsizetype first, qsizetype end) const;

    struct Statistics
    {
        qsizetype count = 0;
        double min = std::numeric_limits<double>::quiet_NaN();
        double max = std::numeric_limits<double>::quiet_NaN();
        double mean = std::numeric_limits<double>::quiet_NaN();
        // The sample standard deviation (n - 1); NaN below two values.
        double stddev = std::numeric_limits<double>::quiet_NaN();
    };
    Statistics statistics(qsizetype first, qsizetype end) const;

    // A row's time as seconds from the midnight before the first time stamp; a time earlier
    // than the one before it is taken for the next day, so the times only grow. NoTime while no
    // row before it has a time stamp "hh:mm:ss".
    double seconds(qsizetype row) const;
    // The first row whose time is at or after the seconds given (rowCount() when none).
    qsizetype rowAtSeconds(double seconds) const;
    // rowAtSeconds of each of count ascending seconds, into rows: each search starts where the
    // one before it ended, so a plot's pixel columns cost a step or two each, not a whole search.
    void rowsAtSeconds(const double *seconds, qsizetype count, qsizetype *rows) const;
    bool hasTimes() const { return !m_times.empty(); }
    double firstSeconds() const { return m_times.empty() ? NoTime : m_times.front().seconds; }

    // Bytes held, for the memory goal.
    qsizetype memoryUsed() const;

private:
    struct Distinct
    {
        double value; // in its unit; NaN for no number
        qint64 mantissa; // signed
        qint32 nval;
        qint16 exponent;
        qint16 unit; // -1: none
        bool hasNval;
    };
    struct Node
    {
        double min;
        double max;
        qint32 countMin;
        qint32 countMax;
    };
    __extension__ typedef __int128 Int128;
    struct Sums
    {
        qint64 count = 0;
        Int128 sum = 0; // of the values counted in 10^m_scale
        Int128 squares = 0;
        void add(qint64 v)
        {
            ++count;
            sum += v;
            squares += Int128(v) * v;
        }
    };
    struct TimeRun
    {
        qsizetype firstRow;
        double seconds;
    };
    struct Key
    {
        std::uint32_t value, unit, function;
        qint32 nval;
        bool hasNval;
        friend bool operator==(const Key &, const Key &) = default;
    };
    friend size_t qHash(const Key &k, size_t seed) noexcept
    {
        return qHashMulti(seed, k.value, k.unit, k.function, k.nval, k.hasNval);
    }

    std::uint32_t distinctOf(const ReadingTable &table, qsizetype row);
    void readTime(const ReadingTable &table, qsizetype row);
    int unitIndex(const QString &shown);
    // Chooses the scale the unit's values are counted in; true when it changed.
    bool chooseScale();
    std::optional<qint64> scaled(const Distinct &d) const;
    void addToUnit(qsizetype row);
    void rebuildUnit();
    void leafSums(qsizetype first, qsizetype end, Sums &into) const;
    Sums sumsBefore(qsizetype row) const;

    // Each row's distinct entry, in blocks that growing never copies.
    struct Leaves
    {
        static constexpr qsizetype Chunk = 16384;
        std::vector<std::unique_ptr<std::uint32_t[]>> chunks;
        qsizetype size = 0;
        std::uint32_t operator[](qsizetype i) const
        {
            return chunks[size_t(i / Chunk)][size_t(i % Chunk)];
        }
        void push(std::uint32_t v);
    } m_leaves;

    std::vector<Distinct> m_distinct;
    QHash<Key, std::uint32_t> m_distinctIndex;
    // The entries found last, by a hash of their keys, in front of the hash table: a meter's
    // values come back again and again.
    struct Cached
    {
        Key key;
        std::uint32_t distinct = std::numeric_limits<std::uint32_t>::max();
    };
    std::vector<Cached> m_cache = std::vector<Cached>(4096);
    QStringList m_units;
    QHash<QString, int> m_unitIndex;
    int m_newestUnit = -1;
    int m_unit = -1;
    bool m_unitChosen = false;

    // The chosen unit: the tree (level 0: blocks) and the running sums at each block's start.
    std::vector<std::vector<Node>> m_levels;
    std::vector<Sums> m_prefix;
    Sums m_total;
    std::optional<double> m_valuePerCount;
    int m_scale = -6; // values are counted in 10^m_scale of the unit
    int m_minExponent = std::numeric_limits<int>::max(); // the finest digit and the largest
                                                         // magnitude of the unit's values
    int m_maxMagnitude = std::numeric_limits<int>::min();

    std::vector<TimeRun> m_times;
    std::uint32_t m_lastTimeKey = 0;
    bool m_timeSeen = false;
    double m_daySeconds = 0; // whole days passed
    double m_lastOfDay = -1;
};
