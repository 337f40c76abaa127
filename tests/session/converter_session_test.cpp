// The session against the simulated converter's model on the in-process line: every request's
// identity comes back with its own ending, whatever other requests share the line.

#include "model/converter_model.h"
#include "session/converter_session.h"
#include "support/inprocess_transport.h"

#include <QtTest>
#include <functional>
#include <memory>

namespace {

constexpr uint8_t Slave = 254;
constexpr uint16_t ValuesBase = 5000;   // one 27-register block per meter
constexpr int ValuesBlock = 27;

// What each handler was called with, in order.
struct Ending {
    QString kind;       // "reply", "noreply", "error"
    RequestId id;
    uint16_t start = 0;
    uint32_t exception = 0;
};

struct Listener {
    QList<Ending> endings;
    void Reply(const RequestId &id, MODBUS_BODY *r) { endings.append({"reply", id, r->StartRegister, 0}); }
    void NoReply(const RequestId &id, MODBUS_BODY *r) { endings.append({"noreply", id, r->StartRegister, 0}); }
    void Error(const RequestId &id, uint32_t code, uint32_t, uint32_t start)
    {
        endings.append({"error", id, uint16_t(start), code});
    }
    // A link-level handler, without the identity.
    void PlainReply(uint32_t, MODBUS_BODY *r) { endings.append({"plain", RequestId{}, r->StartRegister, 0}); }
    RequestHandlers All()
    {
        return {.OnReply = SessionReply<&Listener::Reply>(this),
                .OnNoReply = SessionReply<&Listener::NoReply>(this),
                .OnError = SessionError<&Listener::Error>(this)};
    }
};

using Arrange = std::function<void(InProcessLine &)>;

} // namespace

Q_DECLARE_METATYPE(Arrange)

class ConverterSessionTest : public QObject {
    Q_OBJECT

    ManualSimClock clock{QDateTime(QDate(2024, 6, 15), QTime(12, 0), Qt::LocalTime)};
    std::unique_ptr<ConverterModel> converter;
    std::unique_ptr<InProcessLine> line;
    std::unique_ptr<TFastModbus> mb;
    std::unique_ptr<ConverterSession> session;
    Listener listener;

    void WaitIdle()
    {
        QTRY_VERIFY_WITH_TIMEOUT(mb->PendingCount() == 0 && session->InFlight() == 0, 3000);
    }

private slots:
    void init()
    {
        converter = std::make_unique<ConverterModel>(ConverterConfig{}, &clock);
        line = std::make_unique<InProcessLine>(converter.get());
        line->SetImmediateTimeout(true);
        mb = std::make_unique<TFastModbus>();
        mb->SetTransportFactory(InProcessTransport::Factory(line.get()));
        mb->SetTimeOut(100);
        mb->SetComPort(pnCOM1);
        QVERIFY(mb->Connect());
        session = std::make_unique<ConverterSession>(mb.get());
        listener = Listener();
    }

    void cleanup()
    {
        session.reset();
        mb.reset();
        line.reset();
        converter.reset();
    }

    // Three requests of three owners, the middle one ending as the row says: each ending carries
    // the identity of its own request, with the same run number on every owner.
    void identitiesComeBackWithTheirEndings_data()
    {
        QTest::addColumn<Arrange>("arrange");
        QTest::addColumn<QString>("middle");
        QTest::newRow("answered") << Arrange([](InProcessLine &) {}) << "reply";
        QTest::newRow("refused") << Arrange([](InProcessLine &l) { l.RejectNextAt(600, 6); }) << "error";
        QTest::newRow("unanswered") << Arrange([](InProcessLine &l) { l.SilenceNext(2); }) << "noreply";
        QTest::newRow("short answer") << Arrange([](InProcessLine &l) { l.ShortenNext(2); }) << "noreply";
    }

    void identitiesComeBackWithTheirEndings()
    {
        QFETCH(Arrange, arrange);
        QFETCH(QString, middle);
        const RequestId readBack{RequestOwner::ReadBack, 0, 0, 7};
        const RequestId values{RequestOwner::CurrentValues, 0, 3, 7};
        const RequestId check = MakeRequestId(RequestOwner::ParameterWrite, ParameterWritePurpose::Check, 2, 7);

        QVERIFY(session->Read(readBack, Slave, 500, 1, listener.All()));
        WaitIdle();
        arrange(*line);
        QVERIFY(session->Read(values, Slave, 600, 3, listener.All()));
        QVERIFY(session->Read(check, Slave, 501, 2, listener.All()));
        QCOMPARE(session->InFlight(), 2);
        QCOMPARE(session->InFlight(RequestOwner::CurrentValues), 1);
        WaitIdle();

        QCOMPARE(listener.endings.size(), 3);
        QCOMPARE(listener.endings[0].kind, QStringLiteral("reply"));
        QCOMPARE(listener.endings[0].id, readBack);
        QCOMPARE(listener.endings[1].kind, middle);
        QCOMPARE(listener.endings[1].id, values);
        QCOMPARE(listener.endings[1].start, uint16_t(600));
        if (middle == u"error")
            QCOMPARE(listener.endings[1].exception, 6u);
        // After a silence the converter is probed with one request at a time: the last may
        // have been ended unsent, but it is still its own.
        QCOMPARE(listener.endings[2].id, check);
        QCOMPARE(listener.endings[2].start, uint16_t(501));
        QCOMPARE(session->InFlight(RequestOwner::CurrentValues), 0);
    }

    // A burst as the values page makes it: every reply names its meter and its cycle, and the
    // wire tags are the session's own, one per request.
    void aBurstKeepsEachItem()
    {
        QList<uint32_t> tags;
        for (int meter = 0; meter < 6; ++meter) {
            QVERIFY(session->Read(RequestId{RequestOwner::CurrentValues, 0, uint16_t(meter), 0x10002},
                                  Slave, uint16_t(ValuesBase + ValuesBlock * meter), ValuesBlock, listener.All()));
            tags << session->LastTag();
        }
        // The link's events name the tag: the identity is found by it while the request is out.
        for (int meter = 0; meter < 6; ++meter)
            QCOMPARE(session->IdentityOf(tags[meter])->item, uint16_t(meter));
        QVERIFY(session->IdentityOf(0) == nullptr);
        WaitIdle();
        QVERIFY(session->IdentityOf(tags[0]) == nullptr);
        QCOMPARE(listener.endings.size(), 6);
        for (const Ending &e : listener.endings) {
            QCOMPARE(e.kind, QStringLiteral("reply"));
            QCOMPARE(e.id.run, 0x10002u);
            QCOMPARE(int(e.id.item), (e.start - ValuesBase) / ValuesBlock);
        }
        for (int i = 1; i < tags.size(); ++i)
            QVERIFY(tags[i] != tags[i - 1] && tags[i] != 0);
    }

    // Requests given up end without their handlers; the others of the same run still reach theirs.
    void givenUpRequestsReachNobody()
    {
        const RequestId readBack{RequestOwner::ReadBack, 0, 0, 2};
        for (int meter = 0; meter < 3; ++meter)
            session->Read(RequestId{RequestOwner::CurrentValues, 0, uint16_t(meter), 2}, Slave,
                          uint16_t(ValuesBase + ValuesBlock * meter), ValuesBlock, listener.All());
        session->Read(readBack, Slave, 500, 1, listener.All());
        line->SilenceNext();   // the first values read: its no-reply is given up too
        QCOMPARE(session->GiveUp(RequestOwner::CurrentValues, 1), 0);
        QCOMPARE(session->GiveUp(RequestOwner::CurrentValues, 2), 3);
        QCOMPARE(session->InFlight(RequestOwner::CurrentValues), 3);
        WaitIdle();
        QCOMPARE(listener.endings.size(), 1);
        QCOMPARE(listener.endings[0].id, readBack);
        QCOMPARE(session->InFlight(RequestOwner::CurrentValues), 0);

        // The slots are free again and taken up by the next requests, which reach their handlers.
        session->Read(RequestId{RequestOwner::CurrentValues, 0, 0, 3}, Slave, ValuesBase, ValuesBlock, listener.All());
        WaitIdle();
        QCOMPARE(listener.endings.size(), 2);
        QCOMPARE(listener.endings[1].id.run, 3u);
    }

    // More requests in flight than one block of slots holds, handed over from inside handlers
    // too: each ends once, with its own identity.
    void manyRequestsInFlight()
    {
        struct Chain {
            ConverterSession *session = nullptr;
            int replies = 0;
            QList<int> items{};
            void Reply(const RequestId &id, MODBUS_BODY *)
            {
                ++replies;
                items << id.item;
                if (id.item < 5)   // the first few hand over one more each, from the handler
                    session->Read(RequestId{RequestOwner::Diagnostics, 0, uint16_t(1000 + id.item)}, Slave, 500, 1,
                                  {.OnReply = SessionReply<&Chain::Reply>(this)});
            }
        } chain;
        chain.session = session.get();
        for (int i = 0; i < 200; ++i)
            session->Read(RequestId{RequestOwner::Diagnostics, 0, uint16_t(i)}, Slave, 500, 1,
                          {.OnReply = SessionReply<&Chain::Reply>(&chain)});
        QCOMPARE(session->InFlight(RequestOwner::Diagnostics), 200);
        WaitIdle();
        QCOMPARE(chain.replies, 205);
        for (int i = 0; i < 200; ++i)
            QCOMPARE(chain.items[i], i);
        QCOMPARE(chain.items.mid(200), (QList<int>{1000, 1001, 1002, 1003, 1004}));
    }

    // A link-level handler (no identity) is still called, and a count no request can carry is
    // refused before anything goes out.
    void plainHandlersAndRefusedCounts()
    {
        QVERIFY(session->Read(RequestId{}, Slave, 500, 1, {.OnReply = ReplyHandler<&Listener::PlainReply>(&listener)}));
        const uint16_t many[124] = {};
        QVERIFY(!session->Read(RequestId{}, Slave, 500, 0, listener.All()));
        QVERIFY(!session->Read(RequestId{}, Slave, 500, 126, listener.All()));
        QVERIFY(!session->Write(RequestId{}, Slave, 500, {}, listener.All()));
        QVERIFY(!session->Write(RequestId{}, Slave, 500, std::span<const uint16_t>(many, 124), listener.All()));
        QVERIFY(session->Write(RequestId{RequestOwner::ParameterWrite}, Slave, 531, std::span<const uint16_t>(many, 1),
                               listener.All()));
        WaitIdle();
        QCOMPARE(line->Log().size(), 2);
        QCOMPARE(listener.endings.size(), 2);
        QCOMPARE(listener.endings[0].kind, QStringLiteral("plain"));
        QCOMPARE(listener.endings[1].id.owner, RequestOwner::ParameterWrite);
    }

    // The session goes first while the link still carries its requests: they end quietly, and
    // a session made afterwards on the same link routes its own.
    void sessionGoneBeforeItsRequestsEnd()
    {
        session->Read(RequestId{RequestOwner::Clock}, Slave, 75, 2, listener.All());
        session->Read(RequestId{RequestOwner::Clock}, Slave, 75, 2, listener.All());
        session.reset();
        session = std::make_unique<ConverterSession>(mb.get());
        session->Read(RequestId{RequestOwner::Diagnostics}, Slave, 500, 1, listener.All());
        WaitIdle();
        QCOMPARE(listener.endings.size(), 1);
        QCOMPARE(listener.endings[0].id.owner, RequestOwner::Diagnostics);
    }

    // Without a link a request ends unanswered from the event loop, never inside the call.
    void noLinkEndsUnanswered()
    {
        mb.reset();
        QVERIFY(session->Read(RequestId{RequestOwner::LinkProbe}, Slave, 600, 1, listener.All()));
        QCOMPARE(listener.endings.size(), 0);
        QTRY_COMPARE(listener.endings.size(), 1);
        QCOMPARE(listener.endings[0].kind, QStringLiteral("noreply"));
        QCOMPARE(listener.endings[0].id.owner, RequestOwner::LinkProbe);
        QCOMPARE(session->InFlight(), 0);
    }

    // Read-only: every kind of write ends refused with the session's own code, from the event
    // loop, and never reaches the line; reads around it go on as usual.
    void readOnlyWritesNeverReachTheLine()
    {
        session->SetReadOnly(true);
        const uint8_t bytes[4] = {0, 60, 0, 2};
        QVERIFY(session->Read({RequestOwner::ReadBack}, Slave, 600, 3, listener.All()));
        const std::array<uint16_t, 2> words{60, 2};
        QVERIFY(session->Write({RequestOwner::ParameterWrite}, Slave, 501, words, listener.All()));
        QVERIFY(session->WriteBytes({RequestOwner::MeterList}, 501, bytes, 2, listener.All()));
        MODBUS_STACK single{};
        single.SlaveAddress = Slave;
        single.FunctionCode = 6;
        single.StartRegister = 501;
        single.RegisterCount = 1;
        session->Exchange(single, listener.All(), {RequestOwner::Clock});
        QVERIFY(listener.endings.isEmpty());
        WaitIdle();
        QCOMPARE(listener.endings.size(), 4);
        int refused = 0;
        for (const Ending &e : listener.endings) {
            if (e.kind == u"error") {
                QCOMPARE(e.exception, ConverterSession::ReadOnlyRefusal);
                QCOMPARE(e.start, uint16_t(501));
                ++refused;
            }
        }
        QCOMPARE(refused, 3);
        for (const RequestRecord &r : line->Requests())
            QCOMPARE(r.function, uint8_t(3));
        QCOMPARE(line->Requests().size(), 1);
    }
};

QTEST_GUILESS_MAIN(ConverterSessionTest)
#include "converter_session_test.moc"
