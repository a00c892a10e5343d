// meterlog's replays from a file on disk through the frame feed: the first byte picks a raw
// capture (even) or the HID cable's report text (odd); the rest is the file. A raw replay gives
// the frames the same bytes give fed at once; a bad report line ends the HID replay with a short,
// printable message.
#include "FrameFeed.h"
#include "FuzzSupport.h"
#include "TableChecks.h"
#include "links/SerialFraming.h"
#include "links/replay/ReplaySource.h"
#include "pipeline/HeadlessSequence.h"

namespace {

// Replays the file to its end; the error it ended with.
QString replayWhole(ReplaySource &replay, FrameFeed &feed)
{
    replay.setOnFrame([&feed](const QString &frame, bool accepted) { feed.take(frame, accepted); });
    QString error;
    QString endedWith;
    QObject::connect(&replay, &MeterSource::ended,
                     [&endedWith](const QString &why) { endedWith = why; });
    FUZZ_CHECK(replay.open(&error) == MeterSource::Opening::Open);
    while (replay.replayNextBlock()) { }
    FUZZ_CHECK(!replay.isOpen());
    return endedWith;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArrayView content = Fuzz::bytes(data + 1, size - 1);
    const QString path = Fuzz::writeScratch(".capture", content);
    HeadlessSequence sequence {u"."_qs, u":"_qs};
    FrameFeed feed {sequence};
    if (data[0] % 2 == 0) {
        CaptureReplay replay(path);
        FUZZ_CHECK(replayWhole(replay, feed).isEmpty());

        HeadlessSequence direct {u"."_qs, u":"_qs};
        FrameFeed directFeed {direct};
        SerialFraming framing;
        framing.feed(content, [&](const QString &frame, bool accepted) {
            directFeed.take(frame, accepted);
        });
        FUZZ_CHECK(directFeed.frames() == feed.frames());
        FUZZ_CHECK(directFeed.dropped() == feed.dropped());
        FUZZ_CHECK(direct.table().rowCount() == sequence.table().rowCount());
    } else {
        HidReportReplay replay(path);
        const QString error = replayWhole(replay, feed);
        if (!error.isEmpty())
            Fuzz::checkMessage(error);
    }
    Fuzz::checkTexts(sequence.table());
    return 0;
}
