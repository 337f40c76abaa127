// The texts of the current-values page (one value, one meter's row) and of the capture log.

#include "core/device_time.h"
#include "core/capture_line.h"
#include "core/value_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

class MonitorTextsTest : public QObject {
    Q_OBJECT

private slots:
    void valueText_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        const float inf = std::numeric_limits<float>::infinity();

        // Nothing to show: a single blank.
        QTest::newRow("zero") << 0.0f << " ";
        QTest::newRow("negative zero") << -0.0f << " ";
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << " ";
        QTest::newRow("negative NaN") << -std::numeric_limits<float>::quiet_NaN() << " ";
        // Fixed notation, two decimals.
        QTest::newRow("1234.5") << 1234.5f << "1234.50";
        QTest::newRow("-2.5") << -2.5f << "-2.50";
        QTest::newRow("8") << 8.0f << "8.00";
        QTest::newRow("0.1 (float noise rounded away)") << 0.1f << "0.10";
        // Halves go away from zero, on the decimal digits (not the binary value's own rounding).
        QTest::newRow("0.125") << 0.125f << "0.13";
        QTest::newRow("-0.125") << -0.125f << "-0.13";
        QTest::newRow("1234567.125") << 1234567.125f << "1234567.13";
        // Rounded to ten significant digits first: 999.9949951... becomes 999.9949951, then 999.99.
        QTest::newRow("999.995 as a float") << 999.995f << "999.99";
        QTest::newRow("carry into the integer part") << 9.999f << "10.00";
        // Tiny values round to zero and show no sign.
        QTest::newRow("0.004") << 0.004f << "0.00";
        QTest::newRow("-0.001") << -0.001f << "0.00";
        QTest::newRow("smallest normal") << std::numeric_limits<float>::min() << "0.00";
        QTest::newRow("denormal") << std::numeric_limits<float>::denorm_min() << "0.00";
        // Ten integer digits stay fixed; eleven go to exponent notation.
        QTest::newRow("largest below 1e10") << 9999998976.0f << "9999998976.00";
        QTest::newRow("1e10") << 1.0e10f << "1E+10";
        QTest::newRow("12345678901 as a float") << 12345678901.0f << "1.234567885E+10";
        QTest::newRow("-1.6e10") << -1.6e10f << "-1.6E+10";
        QTest::newRow("1.5e12 as a float") << 1.5e12f << "1.500000027E+12";
        QTest::newRow("lowest float") << std::numeric_limits<float>::lowest() << "-3.402823466E+38";
        // Infinities read as such.
        QTest::newRow("+inf") << inf << "∞";
        QTest::newRow("-inf") << -inf << "-∞";
    }

    void valueText()
    {
        QFETCH(float, value);
        QFETCH(QString, text);
        QCOMPARE(CurrentValueText(value), text);
    }

    // The same values as JSON: every one stays (-0 with its sign), in a form a JSON reader takes.
    void valueJson_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QByteArray>("json");
        const float inf = std::numeric_limits<float>::infinity();
        QTest::newRow("zero") << 0.0f << QByteArray("0");
        QTest::newRow("negative zero") << -0.0f << QByteArray("-0.0");
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << QByteArray("null");
        QTest::newRow("+inf") << inf << QByteArray("\"Infinity\"");
        QTest::newRow("-inf") << -inf << QByteArray("\"-Infinity\"");
        QTest::newRow("1234.5") << 1234.5f << QByteArray("1234.5");
        QTest::newRow("lowest float") << std::numeric_limits<float>::lowest() << QByteArray("-3.4028234663852886e+38");
    }

    void valueJson()
    {
        QFETCH(float, value);
        QFETCH(QByteArray, json);
        QCOMPARE(CurrentValueJson(value), json);
        const QJsonDocument line = QJsonDocument::fromJson("[" + json + "]");
        QVERIFY(line.isArray());
        const QJsonValue back = line.array().at(0);
        if (std::isnan(value))
            QVERIFY(back.isNull());
        else if (std::isinf(value))
            QCOMPARE(back.toString(), value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity"));
        else {
            QCOMPARE(float(back.toDouble()), value);
            // Qt's reader drops the sign of -0.0; JSON itself keeps it.
            QCOMPARE(std::signbit(std::strtod(json.constData(), nullptr)), std::signbit(value));
        }
    }

    void rowOfAMeter()
    {
        std::array<float, 12> values{};
        for (int k = 0; k < 12; ++k)
            values[size_t(k)] = float(k) * 1.5f - 3.0f;   // -3 .. 13.5, with a zero at k = 2
        const QDateTime readAt = DeviceTimeToDateTime(0);

        const auto valid = CurrentValuesRow(6, true, values, readAt);
        const QStringList expected{"7",    "1998-01-01 00:00:00", "-3.00", "-1.50", " ",    "1.50", "3.00",
                                   "4.50", "6.00",                "7.50",  "9.00",  "10.50", "12.00", "13.50"};
        QCOMPARE(QStringList(valid.begin(), valid.end()), expected);

        // A block without values: the row shows its number only, whatever is stored.
        const auto empty = CurrentValuesRow(249, false, values, readAt);
        QStringList onlyNumber(14);
        onlyNumber[0] = QStringLiteral("250");
        QCOMPARE(QStringList(empty.begin(), empty.end()), onlyNumber);
    }

    void captureLine()
    {
        const QDateTime at = WallClock(QDate(2024, 6, 15), QTime(12, 34, 56));
        const std::vector<uint8_t> bytes{0x68, 0x0A, 0xE5};
        QCOMPARE(CaptureLine(at, bytes), QStringLiteral("2024-06-15 12:34:56 -- 68 0A E5 "));
        QCOMPARE(CaptureLine(at, bytes, true), QStringLiteral("2024-06-15 12:34:56 -- 68 0A E5 ..."));
        QCOMPARE(CaptureLine(at, {}), QStringLiteral("2024-06-15 12:34:56 -- "));
        const std::vector<uint8_t> extremes{0x00, 0xFF, 0x0F, 0xF0};
        QCOMPARE(CaptureLine(WallClock(QDate(2030, 1, 2), QTime(3, 4, 5)), extremes),
                 QStringLiteral("2030-01-02 03:04:05 -- 00 FF 0F F0 "));
    }
};

QTEST_GUILESS_MAIN(MonitorTextsTest)
#include "monitor_texts_test.moc"
