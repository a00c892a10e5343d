#include "meter/FrameDecoder.h"
#include "meter/ReadingValue.h"

#include <QSet>
#include <QTest>
#include <cmath>

using namespace ReadingValue;

// Each _data slot builds the table that its same-named slot then runs once per row.
class TestReadingValue : public QObject
{
    Q_OBJECT

private slots:
    void valueInItsUnit_data();
    void valueInItsUnit();
    void noNumber_data();
    void noNumber();
    void everyDecodedUnitIsKnown();
    void shownTextsReadBack_data();
    void shownTextsReadBack();
    void orderAcrossRanges();
};

void TestReadingValue::valueInItsUnit_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("function");
    QTest::addColumn<double>("inUnit");
    QTest::addColumn<QString>("shownUnit");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("inBase");

    // Takes UTF-16 literals so that units such as °C, Ω and µ enter the table unchanged; the
    // arguments follow the column order declared above.
    const auto row = [](const char *name, const char16_t *value, const char16_t *unit,
                        const char16_t *function, double inUnit, const char16_t *shown,
                        const char16_t *base, const char16_t *inBase) {
        QTest::newRow(name) << QString::fromUtf16(value) << QString::fromUtf16(unit)
                            << QString::fromUtf16(function) << inUnit << QString::fromUtf16(shown)
                            << QString::fromUtf16(base) << QString::fromUtf16(inBase);
    };
    row("DC volts", u"1.234", u"V", u"DCV", 1.234, u"V", u"V", u"1.234");
    // Leading zeros are dropped, so 0481 reads as 481.
    row("AC volts, 1000 V range", u"0481", u"V", u"ACV", 481, u"V", u"V", u"481");
    row("negative volts", u"-39.9", u"V", u"ACV", -39.9, u"V", u"V", u"-39.9");
    // A comma reads as the decimal point, and the base text is written with '.'.
    row("comma separator", u"0,001", u"V", u"DCV", 0.001, u"V", u"V", u"0.001");
    // A scaled unit converts to its base: 123.4 mV is 123.4 × 0.001 = 0.1234 V, while inUnit keeps
    // 123.4.
    row("millivolts", u"123.4", u"mV", u"DCmv", 123.4, u"mV", u"V", u"0.1234");
    row("millivolts, 40 mV", u"-12,34", u"mV", u"DCmv", -12.34, u"mV", u"V", u"-0.01234");
    row("celsius", u"0023", u"#", u"TMP", 23, u"°C", u"°C", u"23");
    row("fahrenheit", u"0073", u"?", u"TMP", 73, u"°F", u"°F", u"73");
    row("ohms", u"123.4", u"*", u"OHM", 123.4, u"Ω", u"Ω", u"123.4");
    row("kilohms", u"1.234", u"K *", u"OHM", 1.234, u"kΩ", u"Ω", u"1234");
    row("kilohms, 400k", u"399.9", u"K *", u"OHM", 399.9, u"kΩ", u"Ω", u"399900");
    row("megohms", u"39.99", u"M *", u"OHM", 39.99, u"MΩ", u"Ω", u"39990000");
    // For CTN the unit text V is ignored, and the function's own unit Ω is used.
    row("continuity keeps no unit", u"012.3", u"V", u"CTN", 12.3, u"Ω", u"Ω", u"12.3");
    // The base text is plain decimal, not exponent form: 1.234 nF is written 0.000000001234.
    row("nanofarads", u"1.234", u"nF", u"CAP", 1.234, u"nF", u"F", u"0.000000001234");
    row("microfarads", u"99.99", u"uF", u"CAP", 99.99, u"µF", u"F", u"0.00009999");
    // Lower-case 'v' under function ')' shows as V.
    row("diode", u"0.512", u"v", u")", 0.512, u"V", u"V", u"0.512");
    row("milliamps", u"39.99", u"mA", u"DCmA", 39.99, u"mA", u"A", u"0.03999");
    row("microamps", u"3999", u"uA", u"ACuA", 3999, u"µA", u"A", u"0.003999");
    row("amps", u"-9.99", u"A", u"DCA", -9.99, u"A", u"A", u"-9.99");
    // RPM likewise replaces the V unit text with rpm.
    row("engine speed keeps the unit before it", u"0850", u"V", u"RPM", 850, u"rpm", u"rpm",
        u"850");
    row("dwell", u"045.0", u"<", u"DWL", 45, u"°", u"°", u"45");
    row("hertz", u"39.99", u"Hz", u"FRQ", 39.99, u"Hz", u"Hz", u"39.99");
    row("kilohertz", u"148.0", u"kHz", u"FRQ", 148, u"kHz", u"Hz", u"148000");
    row("megahertz", u"1.000", u"MHz", u"FRQ", 1, u"MHz", u"Hz", u"1000000");
    // -000.0 gives 0, and its base text carries no minus sign.
    row("negative zero", u"-000.0", u"V", u"DCV", 0, u"V", u"V", u"0");
    // An unknown unit text still gives a number in its unit, shown as it is. There is no base
    // unit, though, so inBase() is empty and the base text is blank.
    row("unit not known", u"12", u"113", u"", 12, u"113", u"", u"");
    // of() also accepts the already-shown form kΩ, as read back from a file.
    row("shown unit read from a file", u"1.5", u"kΩ", u"OHM", 1.5, u"kΩ", u"Ω", u"1500");
    // A non-ASCII separator character is accepted as well, giving 1.25.
    row("longer separator", u"1\u066B25", u"V", u"DCV", 1.25, u"V", u"V", u"1.25");
}

void TestReadingValue::valueInItsUnit()
{
    QFETCH(QString, value);
    QFETCH(QString, unit);
    QFETCH(QString, function);
    QFETCH(double, inUnit);
    QFETCH(QString, shownUnit);
    QFETCH(QString, base);
    QFETCH(QString, inBase);

    // Only of() builds the Value; each accessor below reads the Value it returns.
    const Value v = of(value, unit, function);
    // On failure the message carries the Value's reason, such as 'not a number'.
    QVERIFY2(v.isNumber(), qPrintable(v.reason()));
    QCOMPARE(v.inUnit(), inUnit);
    QCOMPARE(v.unit.shown, shownUnit);
    QCOMPARE(v.unit.base, base);
    // The base text is compared as exact text, so its formatting counts: 1234, not 1234.0.
    QCOMPARE(v.inBaseText(), inBase);
    QCOMPARE(v.reason(), QString());
    // An empty expected base marks a unit that of() does not know, and then no base number may
    // exist.
    if (base.isEmpty()) {
        QVERIFY(!v.inBase());
    } else {
        // The number in the base unit is the decimal text's nearest double.
        QVERIFY(v.inBase());
        QCOMPARE(*v.inBase(), inBase.toDouble());
    }
}

void TestReadingValue::noNumber_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("negative");
    QTest::addColumn<QString>("reason");

    // '@' among the digits marks an overload; neither the leading 0 nor a lit point changes that.
    QTest::newRow("overload") << u"0@"_qs << int(Kind::Overload) << false << u"overload"_qs;
    QTest::newRow("overload, point lit")
        << u"0,@"_qs << int(Kind::Overload) << false << u"overload"_qs;
    // A minus sign is still recorded on an overload, though no number exists.
    QTest::newRow("negative overload")
        << u"-0@"_qs << int(Kind::Overload) << true << u"overload"_qs;
    // 'open' and 'op.en' both read as open input, so a point inside the letters is ignored.
    QTest::newRow("open input") << u"open"_qs << int(Kind::OpenInput) << false << u"open input"_qs;
    QTest::newRow("open input, point lit")
        << u"op.en"_qs << int(Kind::OpenInput) << false << u"open input"_qs;
    // A hex digit from the display makes the value not a number.
    QTest::newRow("hex digit") << u"1B34"_qs << int(Kind::NoNumber) << false << u"not a number"_qs;
    // A null QString gives the same reason as bad text.
    QTest::newRow("empty") << QString() << int(Kind::NoNumber) << false << u"not a number"_qs;
    QTest::newRow("two separators")
        << u"1.2.3"_qs << int(Kind::NoNumber) << false << u"not a number"_qs;
    // A separator needs a digit before it, so '.5' is refused.
    QTest::newRow("separator first")
        << u".5"_qs << int(Kind::NoNumber) << false << u"not a number"_qs;
    // Nineteen digits are refused.
    QTest::newRow("too many digits")
        << u"1234567890123456789"_qs << int(Kind::NoNumber) << false << u"not a number"_qs;
}

void TestReadingValue::noNumber()
{
    QFETCH(QString, value);
    QFETCH(int, kind);
    QFETCH(bool, negative);
    QFETCH(QString, reason);

    // Unit and function are fixed at DC volts, so only the value text decides the kind.
    const Value v = of(value, u"V", u"DCV");
    QCOMPARE(int(v.kind), kind);
    QCOMPARE(v.negative, negative);
    // Every kind that is not a number gives NaN in its unit and no base number. Kind and sign stay
    // readable.
    QVERIFY(std::isnan(v.inUnit()));
    QVERIFY(!v.inBase());
    QCOMPARE(v.inUnitText(), QString());
    QCOMPARE(v.inBaseText(), QString());
    QCOMPARE(v.reason(), reason);
}

// Every function, sub code and range the decoder knows gives a known unit, and its texts as
// shown hold none of the display's stand-ins.
void TestReadingValue::everyDecodedUnitIsKnown()
{
    // Function runs over 0 to 8, sub code and range over the sixteen hex digits, and frequency
    // range over 0 to 9: 9 × 16 × 16 × 10 = 23040 frames.
    const QString hex = u"0123456789ABCDEF"_qs;
    // units gathers the decoder's unit texts for the closing comparison. seen keeps each
    // function|unit|range combination from being checked twice.
    QSet<QString> units;
    QSet<QString> seen;
    for (int function = 0; function <= 8; ++function) {
        for (QChar sub : hex) {
            for (QChar range : hex) {
                for (QChar frequencyRange : u"0123456789"_qs) {
                    // Overload and open-input bits clear: digits 1234, decimal point from the
                    // range. Character 9 carries the frequency range.
                    const QString frame = u"A"_qs + QChar(u'0' + function) + sub + range
                        + u"1234"_qs + frequencyRange + u"000D"_qs;
                    Reading r;
                    // A non-empty result is an error, and combinations the decoder refuses are
                    // skipped rather than failed.
                    if (FrameDecoder::decodeFrame(r, frame, u"."_qs))
                        continue;
                    // A row that sets no unit keeps the reading's before it (none here), unless
                    // the function names the unit.
                    const bool unitByFunction
                        = r.functionText == u"RPM" || r.functionText == u"CTN";
                    // A frame with no function, or with no unit where the function names none, has
                    // nothing to check.
                    if (r.functionText.isEmpty() || (r.unitText.isEmpty() && !unitByFunction))
                        continue;
                    const QString key = r.functionText + u'|' + r.unitText + u'|' + r.rangeText;
                    if (seen.contains(key))
                        continue;
                    seen.insert(key);
                    // RPM and CTN take their unit from the function, so their unit text stays out
                    // of the set compared at the end.
                    if (!unitByFunction)
                        units.insert(r.unitText);
                    // Digits 1234, with the point the range sets, must parse in every decoded
                    // combination.
                    const Value v = of(r.valueText, r.unitText, r.functionText);
                    QVERIFY2(v.isNumber(), qPrintable(key + u": "_qs + v.reason()));
                    QVERIFY2(v.unit.known(), qPrintable(key));
                    // The four shown texts are joined, so one search covers function, unit, range
                    // and value.
                    const QString shown = shownFunction(r.functionText) + v.unit.shown
                        + shownRange(r.rangeText) + shownValue(r.valueText);
                    for (QChar standIn : u"*#?<@)&$\""_qs)
                        QVERIFY2(!shown.contains(standIn), qPrintable(key + u": "_qs + shown));
                }
            }
        }
    }
    // The units of the function table, all met.
    const QSet<QString> expected {u"V"_qs,   u"mV"_qs, u"#"_qs,  u"?"_qs,   u"*"_qs,  u"K *"_qs,
                                  u"M *"_qs, u"nF"_qs, u"uF"_qs, u"v"_qs,   u"mA"_qs, u"uA"_qs,
                                  u"A"_qs,   u"<"_qs,  u"Hz"_qs, u"kHz"_qs, u"MHz"_qs};
    // Set equality shows that the grid met each unit of the table and produced no other.
    QCOMPARE(units, expected);
}

void TestReadingValue::shownTextsReadBack_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown"); // function | unit | range | value as shown

    QTest::newRow("kilohms") << u"OHM"_qs << u"K *"_qs << u"40 k *"_qs << u"12,34"_qs
                             << u"OHM|kΩ|40 kΩ|12.34"_qs;
    QTest::newRow("ohms") << u"OHM"_qs << u"*"_qs << u"400 *"_qs << u"123,4"_qs
                          << u"OHM|Ω|400 Ω|123.4"_qs;
    // Function ')' shows as DIODE and its 'v' unit as V, while its range text '4v' stays as it is.
    QTest::newRow("diode") << u")"_qs << u"v"_qs << u"4v"_qs << u"0,512"_qs
                           << u"DIODE|V|4v|0.512"_qs;
    // The overload '@' shows as L and keeps the lit point, so '0,@' becomes '0.L'.
    QTest::newRow("overload") << u"DCV"_qs << u"V"_qs << u"4 V"_qs << u"0,@"_qs
                              << u"DCV|V|4 V|0.L"_qs;
    QTest::newRow("negative overload")
        << u"DCV"_qs << u"V"_qs << u"4 V"_qs << u"-0@"_qs << u"DCV|V|4 V|-0L"_qs;
    // Open input keeps its letters and only its separator changes. The range '4M *' gains a space:
    // '4 MΩ'.
    QTest::newRow("open input") << u"OHM"_qs << u"M *"_qs << u"4M *"_qs << u"o,pen"_qs
                                << u"OHM|MΩ|4 MΩ|o.pen"_qs;
    QTest::newRow("celsius, no range")
        << u"TMP"_qs << u"#"_qs << QString() << u"0023"_qs << u"TMP|°C||0023"_qs;
    QTest::newRow("dwell") << u"DWL"_qs << u"<"_qs << u"4CYL"_qs << u"045,0"_qs
                           << u"DWL|°|4CYL|045.0"_qs;
    // uF shows as µF in the unit, but the range '10 uF' is left unchanged.
    QTest::newRow("microfarads") << u"CAP"_qs << u"uF"_qs << u"10 uF"_qs << u"1,234"_qs
                                 << u"CAP|µF|10 uF|1.234"_qs;
    QTest::newRow("hex digits stay")
        << u"DCV"_qs << u"V"_qs << u"4 V"_qs << u"1B34"_qs << u"DCV|V|4 V|1B34"_qs;
    QTest::newRow("unknown texts stay")
        << u"xyz"_qs << u"113"_qs << u"5 *"_qs << u"abc"_qs << u"xyz|113|5 Ω|abc"_qs;
}

void TestReadingValue::shownTextsReadBack()
{
    QFETCH(QString, function);
    QFETCH(QString, unit);
    QFETCH(QString, range);
    QFETCH(QString, value);
    QFETCH(QString, shown);

    // shownUnit is given the function because some functions decide the unit.
    const QString texts = shownFunction(function) + u'|' + shownUnit(unit, function) + u'|'
        + shownRange(range) + u'|' + shownValue(value);
    QCOMPARE(texts, shown);
    const QStringList parts = shown.split(u'|');
    // The function is read back first, because recordedUnit needs it just as shownUnit did.
    const QString backFunction = recordedFunction(parts[0]);
    QCOMPARE(backFunction, function);
    QCOMPARE(recordedUnit(parts[1], backFunction), unit);
    QCOMPARE(recordedRange(parts[2]), range);
    // recordedValue is given ',' as the separator to put back, so '12.34' returns to '12,34'.
    QCOMPARE(recordedValue(parts[3], u","), value);
}

// Auto-ranging: a reading of a higher range is larger in its unit though its count is smaller.
void TestReadingValue::orderAcrossRanges()
{
    // 148.0 has fewer digits after the point than 3.552, yet it is the larger value.
    QVERIFY(of(u"148.0", u"kHz").inUnit() > of(u"3.552", u"kHz").inUnit());
    // 0481 reads as 481, which is above 345.4.
    QVERIFY(of(u"0481", u"V").inUnit() > of(u"345.4", u"V").inUnit());
    // For negatives the order turns round: -0.481 < -0.0481.
    QVERIFY(of(u"-0,481", u"V").inUnit() < of(u"-0,0481", u"V").inUnit());
}

// No application object is created, since these checks need no event loop.
QTEST_APPLESS_MAIN(TestReadingValue)
#include "tst_readingvalue.moc"
