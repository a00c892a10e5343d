/*
 * Turns what became of each frame into one JSON object per line: a decoded reading, a failed frame
 * or a dropped frame. Each line is built by hand in a QByteArray. appendKey writes a comma before
 * every key except the first one after the opening brace, so fields land in the order they are
 * appended. The values come from the clock and the sequence passed in, so each line shows what
 * they hold at the moment of the call.
 */
#include "FrameJson.h"

#include "TimeOfDay.h"
#include "meter/ReadingValue.h"
#include "pipeline/HeadlessSequence.h"

namespace {

void appendString(QByteArray &out, const QString &text)
{
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

void appendKey(QByteArray &out, const char *key)
{
    // A buffer holding only the opening "{" has size 1, so the first key gets no comma. This
    // relies on every object starting with exactly "{".
    if (out.size() > 1)
        out += ',';
    out += '"';
    out += key;
    out += "\":";
}

void field(QByteArray &out, const char *key, const QString &text)
{
    appendKey(out, key);
    appendString(out, text);
}

void field(QByteArray &out, const char *key, qint64 number)
{
    appendKey(out, key);
    out += QByteArray::number(number);
}

void field(QByteArray &out, const char *key, bool on)
{
    appendKey(out, key);
    out += on ? "true" : "false";
}

// Built in a buffer of its own, so appendKey's comma rule starts afresh inside the nested object.
QByteArray flags(const Reading &r)
{
    QByteArray out("{");
    field(out, "hv", r.highVoltage);
    field(out, "negative", r.negative);
    field(out, "lowBattery", r.lowBattery);
    field(out, "overload", r.overload);
    field(out, "hold", r.hold);
    field(out, "max", r.maxMode);
    field(out, "min", r.minMode);
    field(out, "auto", r.autoRange);
    field(out, "manual", r.manualRange);
    field(out, "open", r.openInput);
    out += '}';
    return out;
}

void timeFields(QByteArray &out, const TimeOfDay &clock)
{
    field(out, "time", clock.text());
    // The stamp goes between quotes as appendStamp writes it, without escaping.
    appendKey(out, "timestamp");
    out += '"';
    clock.appendStamp(out);
    out += '"';
}

void recordedFields(QByteArray &out, const HeadlessSequence &s)
{
    field(out, "recorded", s.recorded());
    // "row" appears only when the frame was recorded.
    if (s.recorded())
        field(out, "row", qint64(s.recordedNo()));
}

} // namespace

namespace FrameJson {

QByteArray reading(const TimeOfDay &clock, const QString &frame, const HeadlessSequence &s)
{
    const Reading &r = s.reading();
    QByteArray out("{");
    out.reserve(512);
    timeFields(out, clock);
    field(out, "frame", frame);
    field(out, "function", r.functionText);
    field(out, "value", r.valueText);
    const ReadingValue::Value value = ReadingValue::of(r.valueText, r.unitText, r.functionText);
    field(out, "unit", value.unit.shown);
    field(out, "unit_raw", r.unitText);
    field(out, "range", r.recordedRange());
    field(out, "auto", r.autoText);
    appendKey(out, "numeric");
    // Counts are whole numbers well inside a float's exact range.
    out += QByteArray::number(double(r.numericValue), 'g', 10);
    appendKey(out, "flags");
    out += flags(r);
    // The value in its base unit, exactly as the display's digits give it; null for an
    // overload, an open input or a unit not known.
    appendKey(out, "value_si");
    const QString si = value.inBaseText();
    // null when the base-unit text is empty. Otherwise the digits go in unquoted, as a JSON
    // number.
    out += si.isEmpty() ? QByteArray("null") : si.toLatin1();
    field(out, "scaleCode", s.scaleCode());
    field(out, "needle", qint64(s.needlePosition()));
    field(out, "bar", qint64(s.barPosition()));
    appendKey(out, "chart");
    // null when the sequence did not chart this reading.
    out += s.charted() ? QByteArray::number(s.chartValue()) : QByteArray("null");
    recordedFields(out, s);
    // Each object ends with a newline, so every frame is one line.
    out += "}\n";
    return out;
}

QByteArray failure(const TimeOfDay &clock, const QString &frame, const ConversionError &error,
                   const HeadlessSequence &s)
{
    QByteArray out("{");
    timeFields(out, clock);
    // A failed frame carries the error message and the raw frame, with no reading fields.
    field(out, "error", error.message());
    field(out, "frame", frame);
    recordedFields(out, s);
    out += "}\n";
    return out;
}

QByteArray dropped(const TimeOfDay &clock, const QString &frame)
{
    QByteArray out("{");
    timeFields(out, clock);
    // A dropped frame was never decoded, so only its raw text is given.
    field(out, "dropped", frame);
    out += "}\n";
    return out;
}

} // namespace FrameJson
