// The diagnostics reads against the simulated converter and a register map: the counters, the
// captured sequence, and lengths and replies no converter should send.

#include "controller_bench.h"
#include "core/converter_registers.h"
#include "session/diagnostics_controller.h"

#include <QSignalSpy>
#include <cstring>

class DiagnosticsControllerTest : public QObject {
    Q_OBJECT

private slots:
    // The converter has polled its meters for a while: the counters and the last sequence come
    // over as it holds them, the sequence read after its length, as many registers as it has.
    void countersAndSequenceFromTheConverter()
    {
        ControllerBench f;
        QVERIFY(f.Open());
        f.clock.AdvanceMs(150'000);
        DiagnosticsController diagnostics(&f.session, &f.data);
        QSignalSpy counters(&diagnostics, &DiagnosticsController::CountersRead);
        QSignalSpy captured(&diagnostics, &DiagnosticsController::SequenceCaptured);

        diagnostics.Poll();
        QVERIFY(f.WaitIdle());

        const auto word = [&](int reg) { return uint32_t(f.ModelRegister(uint16_t(reg))); };
        QCOMPARE(counters.size(), 1);
        QCOMPARE(f.data.PriimtaTeisingai, word(RegStatistika) << 16 | word(RegStatistika + 1));
        QCOMPARE(f.data.PriimtaSuKlaidomis, word(RegStatistika + 2) << 16 | word(RegStatistika + 3));
        QCOMPARE(f.data.NegautaAtsakymu, word(RegStatistika + 4) << 16 | word(RegStatistika + 5));
        QVERIFY(f.data.PriimtaTeisingai > 0);

        const int length = int(word(RegGrupesIlgis));
        QVERIFY(length >= DiagnosticsController::ShortestCapture && length <= 250);
        QCOMPARE(f.data.GrupesIlgis, int16_t(length));
        COMPARE_REQUESTS(f.line.Requests(), (QList<RequestRecord>{Read(RegStatistika, StatistikosIlgis),
                                                                    Read(RegGrupesIlgis, 1),
                                                                    Read(RegGrupe, uint16_t((length + 1) / 2))}));
        QCOMPARE(captured.size(), 1);
        QCOMPARE(captured[0][0].toInt(), length);
        QCOMPARE(captured[0][1].toBool(), false);
        for (int i = 0; i < length; ++i) {
            const uint32_t reg = word(RegGrupe + i / 2);
            QCOMPARE(f.data.GrupesBaitai[size_t(i)], uint8_t(i % 2 == 0 ? reg >> 8 : reg & 0xFF));
        }
    }

    // The length register as the converter might hold it: how much is asked for, how much of it
    // lands in the copy, and nothing past it.
    void sequenceLengths_data()
    {
        QTest::addColumn<uint16_t>("lengthRegister");
        QTest::addColumn<int>("registersRead");   // 0: no sequence read
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("cut");
        QTest::newRow("10: too short to read") << uint16_t(10) << 0 << 0 << false;
        QTest::newRow("11: odd, last byte of a register") << uint16_t(11) << 6 << 11 << false;
        QTest::newRow("250: one whole read") << uint16_t(250) << 125 << 250 << false;
        QTest::newRow("300: one read's worth shown") << uint16_t(300) << 125 << 250 << true;
        QTest::newRow("32767: one read's worth shown") << uint16_t(32767) << 125 << 250 << true;
        QTest::newRow("0x8000 reads negative") << uint16_t(0x8000) << 0 << 0 << false;
        QTest::newRow("0xFFFF reads negative") << uint16_t(0xFFFF) << 0 << 0 << false;
    }

    void sequenceLengths()
    {
        QFETCH(uint16_t, lengthRegister);
        QFETCH(int, registersRead);
        QFETCH(int, shown);
        QFETCH(bool, cut);
        ControllerBench f;
        QVERIFY(f.Open());
        f.UseRegisters();
        f.registers.SetRegister(RegGrupesIlgis, lengthRegister);
        for (int i = 0; i < 125; ++i)
            f.registers.SetRegister(uint16_t(RegGrupe + i), uint16_t((2 * i & 0xFF) << 8 | ((2 * i + 1) & 0xFF)));
        f.data.GrupesBaitai.fill(0xEE);
        DiagnosticsController diagnostics(&f.session, &f.data);
        QSignalSpy captured(&diagnostics, &DiagnosticsController::SequenceCaptured);

        diagnostics.Poll();
        QVERIFY(f.WaitIdle());

        QCOMPARE(f.data.GrupesIlgis, int16_t(lengthRegister));
        QList<RequestRecord> expected{Read(RegStatistika, StatistikosIlgis), Read(RegGrupesIlgis, 1)};
        if (registersRead > 0)
            expected << Read(RegGrupe, uint16_t(registersRead));
        COMPARE_REQUESTS(f.line.Requests(), expected);
        QCOMPARE(captured.size(), registersRead > 0 ? 1 : 0);
        if (registersRead > 0) {
            QCOMPARE(captured[0][0].toInt(), shown);
            QCOMPARE(captured[0][1].toBool(), cut);
        }
        for (int i = 0; i < GrupesTalpa; ++i)
            QCOMPARE(f.data.GrupesBaitai[size_t(i)], i < shown ? uint8_t(i) : uint8_t(0xEE));
    }

    // A reply bigger than any read asks for, under a length bigger than the copy: the copy takes
    // what it holds and no more.
    void replyBeyondTheCopyIsCut()
    {
        ControllerBench f;
        QVERIFY(f.Open());
        DiagnosticsController diagnostics(&f.session, &f.data);
        QSignalSpy captured(&diagnostics, &DiagnosticsController::SequenceCaptured);
        struct {
            ConverterData data;
            uint8_t after[64];
        } guarded{};
        std::memset(guarded.after, 0x5A, sizeof guarded.after);
        DiagnosticsController onGuarded(&f.session, &guarded.data);

        MODBUS_BODY reply{};
        reply.RegisterCount = 255;
        std::memset(reply.Data, 0x77, sizeof reply.Data);
        onGuarded.PriimtaGrupe(MakeRequestId(RequestOwner::Diagnostics, DiagnosticsController::Purpose::Capture,
                                             uint16_t(32000)),
                               &reply);
        QCOMPARE(guarded.data.GrupesBaitai.back(), uint8_t(0x77));
        for (uint8_t b : guarded.after)
            QCOMPARE(b, uint8_t(0x5A));

        // A length the reply does not carry shows only what came.
        reply.RegisterCount = 3;
        diagnostics.PriimtaGrupe(MakeRequestId(RequestOwner::Diagnostics, DiagnosticsController::Purpose::Capture,
                                               uint16_t(40)),
                                 &reply);
        QCOMPARE(captured.size(), 1);
        QCOMPARE(captured[0][0].toInt(), 6);
        QCOMPARE(captured[0][1].toBool(), true);
    }
};

QTEST_GUILESS_MAIN(DiagnosticsControllerTest)
#include "diagnostics_controller_test.moc"
