/*
 * Checks how FloatToBytes and FloatFromBytes map a float to four bytes and back under an order
 * code from 0 to 3. The 8.0 rows show where the exponent byte lands under each code. A value with
 * four distinct bytes pins every position. Round trips compare bit patterns, so the sign of zero
 * and the special values must survive. Codes outside 0 to 3 are expected to act as code 0 in both
 * directions.
 */
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/float_order.h"

using Bytes4 = std::array<uint8_t, 4>;
// Registering the array type lets it serve as a QTest data column and as a QCOMPARE operand.
Q_DECLARE_METATYPE(Bytes4)

class FloatOrderTest : public QObject {
    Q_OBJECT

private slots:
    // 8.0 has one non-zero byte, so each row shows only where that byte goes under its code. The
    // row name lists the received order.
    void decodesEightInEveryOrder_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<Bytes4>("received");
        QTest::newRow("0 E M1 M2 M3") << 0 << Bytes4{0x41, 0x00, 0x00, 0x00};
        QTest::newRow("1 M1 E M3 M2") << 1 << Bytes4{0x00, 0x41, 0x00, 0x00};
        QTest::newRow("2 M2 M3 E M1") << 2 << Bytes4{0x00, 0x00, 0x41, 0x00};
        QTest::newRow("3 M3 M2 M1 E") << 3 << Bytes4{0x00, 0x00, 0x00, 0x41};
    }

    void decodesEightInEveryOrder()
    {
        QFETCH(int, code);
        QFETCH(Bytes4, received);
        QCOMPARE(FloatFromBytes(received.data(), code), 8.0f);
        Bytes4 encoded{};
        FloatToBytes(8.0f, code, encoded.data());
        QCOMPARE(encoded, received);
    }

    void placesEveryByte()
    {
        // 0x3F9DF3B6 (1.234) has four different bytes, so a swapped pair cannot hide.
        const float value = 1.234f;
        // Each row is the same four bytes permuted. Code 0 keeps them as written. Code 1 swaps
        // within each pair, code 2 swaps the two pairs, and code 3 reverses all four.
        const Bytes4 expected[4] = {{0x3F, 0x9D, 0xF3, 0xB6},
                                    {0x9D, 0x3F, 0xB6, 0xF3},
                                    {0xF3, 0xB6, 0x3F, 0x9D},
                                    {0xB6, 0xF3, 0x9D, 0x3F}};
        for (int code = 0; code < 4; ++code) {
            Bytes4 encoded{};
            FloatToBytes(value, code, encoded.data());
            QCOMPARE(encoded, expected[code]);
        }
    }

    void roundTripsThroughEveryCode()
    {
        const float values[] = {0.0f, -0.0f, 1234.5f, -2.5f, 61.25f, 1.0e-38f, 3.4e38f};
        for (int code = 0; code < 4; ++code) {
            for (float value : values) {
                Bytes4 bytes{};
                FloatToBytes(value, code, bytes.data());
                const float back = FloatFromBytes(bytes.data(), code);
                // The bits are compared rather than the values, because == treats -0.0 and 0.0 as
                // equal and would miss a lost sign.
                QCOMPARE(std::memcmp(&back, &value, 4), 0);
            }
        }
    }

    void passesNanAndInfinityThrough()
    {
        for (int code = 0; code < 4; ++code) {
            Bytes4 bytes{};
            FloatToBytes(std::numeric_limits<float>::infinity(), code, bytes.data());
            QCOMPARE(FloatFromBytes(bytes.data(), code), std::numeric_limits<float>::infinity());
            FloatToBytes(-std::numeric_limits<float>::infinity(), code, bytes.data());
            QCOMPARE(FloatFromBytes(bytes.data(), code), -std::numeric_limits<float>::infinity());
            FloatToBytes(std::numeric_limits<float>::quiet_NaN(), code, bytes.data());
            // NaN never compares equal, even to itself, so only its kind is checked.
            QVERIFY(std::isnan(FloatFromBytes(bytes.data(), code)));
        }
    }

    void unknownCodeDecodesAsCodeZero()
    {
        const Bytes4 bigEndian{0x41, 0x00, 0x00, 0x00};
        // -1, 4 and 255 all act like code 0 in both directions: the bytes come out in code 0's
        // order.
        for (int code : {-1, 4, 255}) {
            QCOMPARE(FloatFromBytes(bigEndian.data(), code), 8.0f);
            Bytes4 encoded{};
            FloatToBytes(8.0f, code, encoded.data());
            QCOMPARE(encoded, bigEndian);
        }
    }
};

QTEST_GUILESS_MAIN(FloatOrderTest)
#include "float_order_test.moc"
