// The register map and the texts that have one named home: pinned here to the converter's
// documented numbers once, so that every other test and the code may use the names.

#include "core/converter_registers.h"
#include "core/exception_text.h"
#include "core/link_params.h"

#include <QtTest>
#include <stdexcept>

// Compares each named constant with its literal number, so changing a name's value fails here
// rather than elsewhere.
class NamedValuesTest : public QObject {
    Q_OBJECT

private slots:
    void registerNumbers_data()
    {
        QTest::addColumn<int>("named");
        QTest::addColumn<int>("number");
        QTest::newRow("clock") << int(RegLaikas) << 75;
        QTest::newRow("restart") << int(RegPerleidimas) << 99;
        QTest::newRow("restart command") << int(PerleidimoKomanda) << 6103;
        QTest::newRow("address") << int(RegAdresas) << 500;
        QTest::newRow("poll period") << int(RegApklausosPeriodas) << 501;
        QTest::newRow("pause") << int(RegApklausuPauze) << 502;
        QTest::newRow("restart period") << int(RegPerleidimoPeriodas) << 531;
        QTest::newRow("version") << int(RegVersija) << 600;
        QTest::newRow("factory number") << int(RegGamyklinisNumeris) << 601;
        QTest::newRow("speed") << int(RegGreitis) << 620;
        QTest::newRow("parity") << int(RegParitetas) << 621;
        QTest::newRow("float layout") << int(RegFloatIsdestymas) << 657;
        QTest::newRow("search state") << int(RegPaieskosBusena) << 16000;
        QTest::newRow("search progress") << int(RegPaieskosEiga) << 16001;
        QTest::newRow("search progress length") << int(PaieskosEigosIlgis) << 13;
        QTest::newRow("found count") << int(RegRastuKiekis) << 17000;
        QTest::newRow("found addresses") << int(RegRastiAdresai) << 17001;
        QTest::newRow("current values") << int(RegEsamos) << 5000;
        QTest::newRow("current values block") << int(EsamuBlokas) << 27;
        QTest::newRow("statistics") << int(RegStatistika) << 50000;
        QTest::newRow("capture length") << int(RegGrupesIlgis) << 13000;
        QTest::newRow("capture") << int(RegGrupe) << 13001;
    }

    void registerNumbers()
    {
        QFETCH(int, named);
        QFETCH(int, number);
        QCOMPARE(named, number);
    }

    // The address-block check bounds how many registers one address may take. With 1001 + 100 × R
    // ≤ 1500, the first layout allows R ≤ 4; with 21001 + 250 × R ≤ 23000, the second allows R ≤
    // 7.
    void meterListLayouts()
    {
        // Flattening each layout into one list lets a single comparison show every field when a
        // value differs.
        const auto row = [](const MeterListLayout &l) {
            return QList<int>{l.count, l.addresses, l.indexes, l.adopt, l.meterSlots};
        };
        QCOMPARE(row(FirstMeterListLayout), (QList<int>{1000, 1001, 1500, 18000, 100}));
        QCOMPARE(row(SecondMeterListLayout), (QList<int>{21000, 21001, 23000, 19000, 250}));
        // Both address blocks end before the index block begins.
        for (const MeterListLayout &l : {FirstMeterListLayout, SecondMeterListLayout})
            QVERIFY(l.addresses + RegistersPerAddress * l.meterSlots <= l.indexes);
    }

    void linkValues()
    {
        QCOMPARE(int(LinkTimeouts::Rtu), 800);
        QCOMPARE(int(LinkTimeouts::RtuStartup), 1000);
        QCOMPARE(int(LinkTimeouts::Tcp), 3000);
        QCOMPARE(int(RtuSlaveAddress), 254);
        QCOMPARE(int(DefaultTcpPort), 502);
        QCOMPARE(SocketErrorNumber::Refused, 10061);
        QCOMPARE(SocketErrorNumber::TimedOut, 10060);
    }

    // Kind selects what the try block does: 0 throws a message, 1 throws an empty message, 2
    // throws an int, and 3 throws nothing.
    void exceptionTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Lithuanian message") << 0 << QStringLiteral("Skaitiklis neatsako – ąčęėįšųūž ĄČĘĖĮŠŲŪŽ");
        QTest::newRow("empty message") << 1 << UnknownExceptionText();
        QTest::newRow("not an std::exception") << 2 << UnknownExceptionText();
        QTest::newRow("no exception") << 3 << UnknownExceptionText();
    }

    void exceptionTexts()
    {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        // For kind 3 nothing is caught, so error stays a null exception_ptr.
        std::exception_ptr error;
        try {
            switch (kind) {
            case 0:
                // toStdString encodes UTF-8, so the Lithuanian letters match only if ExceptionText
                // decodes the message back from UTF-8.
                throw std::runtime_error(expected.toStdString());
            case 1:
                throw std::runtime_error("");
            case 2:
                throw 42;
            default:
                break;
            }
        } catch (...) {
            error = std::current_exception();
        }
        QCOMPARE(ExceptionText(error), expected);
        // This pins the fallback text that rows 1 to 3 expect.
        QCOMPARE(UnknownExceptionText(), QStringLiteral("Nežinoma klaida"));
    }
};

QTEST_GUILESS_MAIN(NamedValuesTest)
#include "named_values_test.moc"
