// The recording plot at ten thousand and ten million rows: building its summary, appending a
// row to it, the extremes of a plot's pixel columns at several zooms, a whole repaint at those
// zooms, the statistics of a span, and the bytes the summary holds per row.

#include "QtBenchmarkMain.h"
#include "plot/PlotPainter.h"
#include "recording/ReadingTable.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <map>

namespace {

// Row i of a long recording at about 70 readings a second: a wandering voltage with noise in
// its ranges, now and then an overload and a stretch of resistance.
ReadingTable::Row recorded(qint64 i)
{
    ReadingTable::Row r;
    r.no = qint32(i + 1);
    const qint64 seconds = (36000 + i / 70) % 86400;
    r.time = u"%1:%2:%3"_qs.arg(seconds / 3600, 2, 10, QChar(u'0'))
                 .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
                 .arg(seconds % 60, 2, 10, QChar(u'0'));
    const bool ohms = (i / 200000) % 10 == 9;
    const int counts = int(2000 + 1500 * std::sin(double(i) / 50000.0) + (i * 7919) % 97);
    r.dcAc = ohms ? u"OHM"_qs : u"DCV"_qs;
    r.unit = ohms ? u"K *"_qs : u"V"_qs;
    r.range = ohms ? u"40 k *"_qs : u"4 V"_qs;
    r.value = i % 10007 == 0
        ? u"0.@"_qs
        : u"%1.%2"_qs.arg(counts / 1000).arg(counts % 1000, 3, 10, QChar(u'0'));
    r.autoText = u"Auto"_qs;
    r.nval = counts;
    return r;
}

const ReadingTable &recording(qint64 rows)
{
    static std::map<qint64, std::unique_ptr<ReadingTable>> tables;
    std::unique_ptr<ReadingTable> &table = tables[rows];
    if (!table) {
        table = std::make_unique<ReadingTable>();
        for (qint64 i = 0; i < rows; ++i)
            table->append(recorded(i));
    }
    return *table;
}

const RecordingSummary &summaryOf(qint64 rows)
{
    static std::map<qint64, std::unique_ptr<RecordingSummary>> summaries;
    std::unique_ptr<RecordingSummary> &summary = summaries[rows];
    if (!summary) {
        summary = std::make_unique<RecordingSummary>();
        summary->update(recording(rows));
        summary->setUnit(int(summary->units().indexOf(u"V"_qs)));
    }
    return *summary;
}

void BM_SummaryBuild(benchmark::State &state)
{
    const ReadingTable &table = recording(state.range(0));
    for (auto _ : state) {
        RecordingSummary summary;
        summary.update(table);
        benchmark::DoNotOptimize(summary.rowCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SummaryBuild)->Arg(10'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

// Rows onto a summary of ten million rows, as the meter streams them: a thousand rows go into
// the table untimed, then the summary reads them (the time per row is ns_per_row).
void BM_SummaryAppend(benchmark::State &state)
{
    ReadingTable table;
    for (qint64 i = 0; i < 10'000'000; ++i)
        table.append(recorded(i));
    RecordingSummary summary;
    summary.update(table);
    summary.setUnit(int(summary.units().indexOf(u"V"_qs)));
    qint64 next = table.rowCount();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            table.append(recorded(next++));
        const auto start = std::chrono::steady_clock::now();
        summary.update(table);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    state.counters["ns_per_row"]
        = benchmark::Counter(double(state.iterations()) * 1000,
                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SummaryAppend)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The extremes of 1000 pixel columns over the whole run, one million rows and 100 rows.
void BM_SummaryColumns(benchmark::State &state)
{
    const RecordingSummary &summary = summaryOf(state.range(0));
    const qint64 shown = std::min<qint64>(state.range(1), summary.rowCount());
    const qint64 first = (summary.rowCount() - shown) / 3;
    const int columns = 1000;
    for (auto _ : state) {
        double sum = 0;
        for (int c = 0; c < columns; ++c) {
            const RecordingSummary::Span s
                = summary.span(first + shown * c / columns, first + shown * (c + 1) / columns);
            sum += s.count > 0 ? s.max - s.min : 0;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SummaryColumns)
    ->Args({10'000, 10'000})
    ->Args({10'000, 100})
    ->Args({10'000'000, 10'000'000})
    ->Args({10'000'000, 1'000'000})
    ->Args({10'000'000, 100})
    ->Unit(benchmark::kMicrosecond);

// A whole picture of 1000 x 500 pixels, as the window repaints it, alarms on.
// Arguments: rows held, rows shown, and the X axis (0: row numbers, 1: time of day).
void BM_PlotRepaint(benchmark::State &state)
{
    const RecordingSummary &summary = summaryOf(state.range(0));
    const qint64 shown = std::min<qint64>(state.range(1), summary.rowCount());
    PlotView view;
    const qint64 first = (summary.rowCount() - shown) / 3;
    if (state.range(2) == 1) {
        view.axis = PlotView::Axis::Time;
        view.first = summary.seconds(first);
        view.end = summary.seconds(first + shown - 1) + 1;
    } else {
        view.first = double(first);
        view.end = view.first + double(shown);
    }
    const PlotLimits limits {3400.0, 600.0};
    QImage image(1000, 500, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&image);
        PlotPainter::paint(p, QRectF(0, 0, 1000, 500), summary, view, limits, u"bench"_qs);
    }
}
BENCHMARK(BM_PlotRepaint)
    ->Args({10'000, 10'000, 0})
    ->Args({10'000, 100, 0})
    ->Args({10'000'000, 10'000'000, 0})
    ->Args({10'000'000, 1'000'000, 0})
    ->Args({10'000'000, 100, 0})
    ->Args({10'000, 10'000, 1})
    ->Args({10'000'000, 10'000'000, 1})
    ->Args({10'000'000, 1'000'000, 1})
    ->Args({10'000'000, 1'000, 1})
    ->Unit(benchmark::kMillisecond);

// Choosing another unit in the window: the summary's tree and sums for that unit, made anew.
void BM_SummarySetUnit(benchmark::State &state)
{
    RecordingSummary summary;
    summary.update(recording(state.range(0)));
    const int volts = int(summary.units().indexOf(u"V"_qs));
    const int ohms = int(summary.units().indexOf(u"k\u03A9"_qs));
    bool flip = false;
    for (auto _ : state) {
        summary.setUnit(flip ? volts : ohms);
        flip = !flip;
    }
}
BENCHMARK(BM_SummarySetUnit)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

void BM_SummaryStatistics(benchmark::State &state)
{
    const RecordingSummary &summary = summaryOf(10'000'000);
    QRandomGenerator rng(29);
    for (auto _ : state) {
        const qint64 a = rng.bounded(qint64(summary.rowCount()));
        const qint64 b = rng.bounded(qint64(summary.rowCount()));
        benchmark::DoNotOptimize(summary.statistics(std::min(a, b), std::max(a, b) + 1));
    }
}
BENCHMARK(BM_SummaryStatistics)->Unit(benchmark::kMicrosecond);

void BM_SummaryMemory(benchmark::State &state)
{
    const RecordingSummary &summary = summaryOf(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(summary.memoryUsed());
    state.counters["bytes_per_row"] = double(summary.memoryUsed()) / double(summary.rowCount());
}
BENCHMARK(BM_SummaryMemory)->Arg(10'000)->Arg(10'000'000)->Iterations(1);

} // namespace

QT_BENCHMARK_MAIN(QGuiApplication)
