#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// What a recorded reading means as a number: the value of a row in the unit its display shows,
// the unit as a person writes it, and the same value in the unit's base (mV → V × 0.001,
// kΩ → Ω × 1000, nF → F × 1e-9). An overload, an open input or a text that is no number gives
// no number, with the reason; nothing is guessed.
//
// The recorded texts keep the display's stand-ins ("K *" for kΩ, "#" for °C, "0@" for an
// overload) and the locale's decimal separator; the helpers here turn them into what people
// and other programs read, and back.
namespace ReadingValue {

enum class Kind {
    Number, // the value is a number
    Overload, // the display reads 0L (positive or negative)
    OpenInput, // the display reads "open"
    NoNumber, // empty, or characters that are no number
};

struct Unit
{
    QString shown; // as people write it: "kΩ", "°C", "µA"; the text itself when not known
    QString base; // the base unit: "Ω", "°C", "A"; empty when the unit is not known
    int exponent = 0; // value in base = value in unit × 10^exponent
    bool known() const { return !base.isEmpty(); }
};

struct Value
{
    Kind kind = Kind::NoNumber;
    bool negative = false; // for a number or an overload
    // A number exactly: mantissa × 10^exponent in the unit shown (digits as displayed).
    qint64 mantissa = 0;
    int exponent = 0;
    Unit unit;

    bool isNumber() const { return kind == Kind::Number; }
    // In the unit shown; NaN when no number.
    double inUnit() const;
    // In the base unit; nullopt when no number or the unit is not known.
    std::optional<double> inBase() const;
    // Exact decimal texts with "." as the decimal point ("0.001234", "148000"); empty when
    // there is none.
    QString inUnitText() const;
    QString inBaseText() const;
    // Why there is no number, in words; empty for a number.
    QString reason() const;
};

// The value of a row from its texts as recorded. The function text decides where the unit
// text does not (engine speed keeps the previous reading's unit text; continuity reads ohms).
Value of(QStringView valueText, QStringView unitText, QStringView functionText = {});

// The unit of a row as people write it, with its base.
Unit unitOf(QStringView unitText, QStringView functionText = {});

// Display texts as people write them, and back. Each "back" turns a text made by its
// counterpart into the recorded text again; any other text passes through.
QString shownFunction(QStringView functionText); // ")" → "DIODE"
QString recordedFunction(QStringView shown);
QString shownUnit(QStringView unitText, QStringView functionText); // "K *" → "kΩ"
QString recordedUnit(QStringView shown, QStringView recordedFunctionText);
QString shownRange(QStringView rangeText); // "40 k *" → "40 kΩ"
QString recordedRange(QStringView shown);
// A value text with "." as its decimal point and the overload's "@" as the "L" it shows
// ("0,@" → "0.L"); back with the given decimal separator.
QString shownValue(QStringView valueText);
QString recordedValue(QStringView shown, QStringView decimalSeparator);

} // namespace ReadingValue
