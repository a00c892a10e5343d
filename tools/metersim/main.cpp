// metersim: streams multimeter readings into a pseudo-terminal (or a given device) the way the
// meter sends them over its cable, for demos, end-to-end tests and benchmarks.

#include "MeterScript.h"
#include "SimOptions.h"
#include "SimOutput.h"
#include "SimSignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

void complain(const QString &message)
{
    std::fprintf(stderr, "metersim: %s\n", message.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"metersim"_qs);

    QCommandLineParser parser;
    addOptions(parser);
    parser.process(app);

    Options options;
    QString error;
    if (!parseOptions(parser, &options, &error)) {
        complain(error);
        return EXIT_FAILURE;
    }

    MeterScript script = options.frames.isEmpty()
        ? *MeterScript::fromName(options.script, options.seed)
        : MeterScript::fromReadings(options.frames);
    NoiseInjector noise(options.noise, options.seed ^ 0x9E3779B9u);

    sigset_t waitMask;
    installSignalHandlers(&waitMask);

    Output out;
    if (options.device.isEmpty() ? !out.openPty(&error)
                                 : !out.openDevice(options.device, options.baud, &error)) {
        complain(error);
        return EXIT_FAILURE;
    }
    // About two seconds of readings, within what the line discipline holds.
    out.setBacklogLimit(std::clamp(int(options.rate * 26), 64, 3072));

    Link link;
    if (!options.link.isEmpty() && !link.create(options.link, out.path(), &error)) {
        complain(error);
        return EXIT_FAILURE;
    }

    std::printf("%s\n", local(out.path()).constData());
    std::fflush(stdout);

    const double periodNs = 1e9 / options.rate;
    qint64 startNs = nowNs();
    qint64 produced = 0;
    bool failed = false;
    while (stopSignal() == 0 && (options.count == 0 || produced < options.count)) {
        const qint64 dueNs = startNs + qint64(std::llround(double(produced) * periodNs));
        const qint64 now = nowNs();
        if (now < dueNs) {
            waitUntil(out, dueNs, waitMask);
            continue;
        }
        // After a long stall (suspended, debugger) carry on at the rate rather than in a burst.
        if (now - dueNs > 1'000'000'000)
            startNs += now - dueNs;

        const SimReading reading = script.next();
        QByteArray bytes = noise.wireBytes(reading);
        if (produced == 0 && options.startWithLf)
            bytes.prepend('\n');
        if (!out.send(bytes)) {
            complain(out.error());
            failed = true;
            break;
        }
        ++produced;
        if (options.verbose) {
            std::printf("%s\n", local(reading.frameText()).constData());
            std::fflush(stdout);
        }
    }

    // Give a reader the chance to take everything before the line hangs up. The kernel hands
    // written bytes to the slave a moment later, so the line must stay empty for a while.
    if (!failed && stopSignal() == 0) {
        const qint64 giveUpNs = nowNs() + 5'000'000'000LL;
        qint64 emptySinceNs = 0;
        while (stopSignal() == 0 && nowNs() < giveUpNs) {
            if (!out.flushPending()) {
                complain(out.error());
                failed = true;
                break;
            }
            if (!out.drained())
                emptySinceNs = 0;
            else if (emptySinceNs == 0)
                emptySinceNs = nowNs();
            else if (nowNs() - emptySinceNs >= 100'000'000)
                break;
            waitUntil(out, nowNs() + 10'000'000, waitMask);
        }
    }

    if (options.verbose)
        std::fprintf(stderr, "metersim: %lld readings, %lld sent, %lld dropped, %lld flushes\n",
                     static_cast<long long>(produced), static_cast<long long>(out.sent()),
                     static_cast<long long>(out.dropped()), static_cast<long long>(out.flushes()));
    return failed ? EXIT_FAILURE : EXIT_SUCCESS;
}
