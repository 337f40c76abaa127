// Modbus TCP over TLS between mv3ctl (and the converter in process) and mv3sim --tls on
// loopback: a read equals a plain one; every refusal names its reason and sends no Modbus frame
// in the clear; a read-only role's write is refused by the simulator and said so; the role goes
// into the audit log.

#include "core/audit_log.h"
#include "ctl/ctl_run.h"
#include "ctl/linked_job.h"
#include "link/tls_files.h"
#include "session/converter.h"
#include "sim/support/sim_process.h"
#include "sim/support/test_certificates.h"
#include "support/pymodbus_slave.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

// Parses the printed profile and drops "issaugota", so two reads taken at different moments
// compare equal. Text that is not a JSON object yields an empty object, which is why callers also
// check it is not empty.
QJsonObject WithoutStamp(const QString &json)
{
    QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    o.remove(QStringLiteral("issaugota"));
    return o;
}

// The profile `read` printed with its poll period `more` seconds longer, written to `path`: a
// file whose apply has something to write.
bool WriteChangedProfile(const QString &readJson, int more, const QString &path)
{
    // If the read lacks "apklausos_laikai" or its "periodas_s", toInt gives 0 and the period
    // written is just `more`.
    QJsonObject profile = QJsonDocument::fromJson(readJson.toUtf8()).object();
    QJsonObject poll = profile.value(QStringLiteral("apklausos_laikai")).toObject();
    poll[QStringLiteral("periodas_s")] = poll.value(QStringLiteral("periodas_s")).toInt() + more;
    profile[QStringLiteral("apklausos_laikai")] = poll;
    QFile f(path);
    // Returns false if the file cannot be opened, nothing was written, or the flush fails.
    return f.open(QIODevice::WriteOnly) && f.write(QJsonDocument(profile).toJson()) > 0 && f.flush();
}

} // namespace

// The certificates and the three simulators are made once in initTestCase and shared by every test
// slot. tlsLog_ therefore collects the requests of all tests that talk to tls_.
class TlsTest : public QObject {
    Q_OBJECT

    TestCertificates certs_;
    SimProcess tls_;         // --tls, the converter's certificate valid
    SimProcess expired_;     // --tls, the converter's certificate expired
    SimProcess plain_;       // the same converter without TLS
    QTemporaryDir dir_;
    // Request log of tls_. Tests compare its line count, or filter it, to see what reached that
    // converter's Modbus side.
    QString tlsLog_;

    QString Cert(const char *name) const { return certs_.Path(QString::fromLatin1(name)); }

    // A null client name leaves out --cert and --key, so the client offers no certificate; the
    // refusal cases use this. Otherwise "<name>.pem" and "<name>.key" are taken from the generated
    // set. The CA always comes from "ca.pem", and the data rows swap it out by finding that exact
    // path.
    QStringList TlsArguments(const char *client) const
    {
        QStringList a{QStringLiteral("--unit"), QStringLiteral("1"), QStringLiteral("--tls"), QStringLiteral("--ca"), Cert("ca.pem")};
        if (client)
            a << QStringLiteral("--cert") << Cert(client) + QStringLiteral(".pem") << QStringLiteral("--key")
              << Cert(client) + QStringLiteral(".key");
        return a;
    }

    // Port 0 lets the system pick a free port, which tests later read with TcpPort(). The server's
    // certificate and key are named after `server`, and "ca.pem" is given to check clients'
    // certificates.
    QStringList SimTls(const char *server, const QString &log) const
    {
        return {QStringLiteral("--tls"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--tls-cert"),
                Cert(server) + QStringLiteral(".pem"), QStringLiteral("--tls-key"), Cert(server) + QStringLiteral(".key"),
                QStringLiteral("--tls-ca"), Cert("ca.pem"), QStringLiteral("--log"), log};
    }

    // A copy of this process's environment with MV3_AUDIT_LOG pointing at `audit`, so each run's
    // audit records go to a file the test reads back.
    QProcessEnvironment Env(const QString &audit) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MV3_AUDIT_LOG"), audit);
        return env;
    }

private slots:
    // The certificates are made first because the simulators are started with paths to them. On a
    // failed start, the simulator's standard error becomes the failure message.
    void initTestCase()
    {
        QString error;
        QVERIFY2(certs_.Make(&error), qPrintable(error));
        tlsLog_ = dir_.filePath(QStringLiteral("tls.log"));
        QVERIFY2(tls_.Start(SimTls("server", tlsLog_)), tls_.Process().readAllStandardError().constData());
        QVERIFY2(expired_.Start(SimTls("expired-server", dir_.filePath(QStringLiteral("expired.log")))),
                 expired_.Process().readAllStandardError().constData());
        QVERIFY(plain_.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")}));
        // Confirms tls_ announced it runs over TLS, not as a plain server.
        QVERIFY(tls_.Output().contains(QLatin1String("over TLS")));
    }

    void tlsReadEqualsPlainRead()
    {
        // The plain reference read needs no certificates, only unit 1 and the plain simulator's
        // port.
        const CtlRun plain = RunCtlProcess({QStringLiteral("read"), QStringLiteral("--unit"), QStringLiteral("1"), QStringLiteral("--tcp"),
                                            QStringLiteral("127.0.0.1:%1").arg(plain_.TcpPort())},
                                           30000);
        QCOMPARE(plain.code, 0);
        const CtlRun secured = RunCtlProcess(QStringList{QStringLiteral("read"), QStringLiteral("--tcp"),
                                                         QStringLiteral("127.0.0.1:%1").arg(tls_.TcpPort())}
                                                 + TlsArguments("viewer"),
                                             30000);
        QVERIFY2(secured.code == 0, qPrintable(secured.err));
        // The same configuration must arrive over both transports once the save stamp is removed.
        // The viewer certificate is enough for a read.
        QCOMPARE(WithoutStamp(secured.out), WithoutStamp(plain.out));
        QVERIFY(!WithoutStamp(secured.out).isEmpty());
    }

    // A peer we did not write: pymodbus behind Python's own TLS, a client certificate required.
    void pymodbusPeerOverTls()
    {
        PymodbusSlave peer;
        QString error;
        // The peer takes its server certificate, key and CA, in that order, after "--tls".
        QVERIFY2(peer.StartTcp({QStringLiteral("--slave"), QStringLiteral("1"), QStringLiteral("--tls"), Cert("server.pem"),
                                Cert("server.key"), Cert("ca.pem")},
                               &error),
                 qPrintable(error));
        const QString address = QStringLiteral("127.0.0.1:%1").arg(peer.Port());
        const CtlRun read = RunCtlProcess(QStringList{QStringLiteral("read"), QStringLiteral("--tcp"), address} + TlsArguments("operator"), 30000);
        QVERIFY2(read.code == 0, qPrintable(read.err));
        QCOMPARE(WithoutStamp(read.out).value(QStringLiteral("modbus_adresas")).toInt(), 1);
        // The same peer without a client certificate is refused. "--lang en" makes the reason
        // comparable in English.
        const CtlRun refused = RunCtlProcess(QStringList{QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("read"),
                                                         QStringLiteral("--tcp"), address}
                                                 + TlsArguments(nullptr),
                                             30000);
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains(QLatin1String("requires a client certificate")), qPrintable(refused.err));
    }

    // Each refusal exits 1 with its reason, and nothing reached the converter's Modbus side.
    void refusalsNameTheReason_data()
    {
        // Picks the simulator: tls_ with a valid certificate, expired_, or the plain plain_.
        QTest::addColumn<QString>("server");      // "tls", "expired", "plain"
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no client certificate") << "tls" << TlsArguments(nullptr) << "requires a client certificate";
        QTest::newRow("client certificate expired") << "tls" << TlsArguments("expired") << "has expired";
        QTest::newRow("client certificate of another CA") << "tls" << TlsArguments("stranger") << "does not accept our certificate";
        QStringList wrongCa = TlsArguments("operator");
        // Replaces the value given after --ca with another CA's file, keeping the client
        // certificate.
        wrongCa[wrongCa.indexOf(Cert("ca.pem"))] = Cert("other-ca.pem");
        QTest::newRow("wrong CA") << "tls" << wrongCa << "not signed by the CA given";
        QTest::newRow("converter's certificate expired") << "expired" << TlsArguments("operator") << "expired or is not valid yet";
        QTest::newRow("plain Modbus TCP server") << "plain" << TlsArguments("operator") << "no TLS session";
        QStringList noCa = TlsArguments("operator");
        // Points --ca at a path in the temporary folder that is never created.
        noCa[noCa.indexOf(Cert("ca.pem"))] = dir_.filePath(QStringLiteral("missing.pem"));
        QTest::newRow("CA file missing") << "tls" << noCa << "could not be used";
    }

    void refusalsNameTheReason()
    {
        QFETCH(QString, server);
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        SimProcess &sim = server == QLatin1String("tls") ? tls_ : server == QLatin1String("expired") ? expired_ : plain_;
        // Lines in tls_'s request log before the run. An equal count afterwards means no request
        // reached its Modbus side.
        const int logged = ReadLines(tlsLog_).size();
        const CtlRun run = RunCtlProcess(QStringList{QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("read"),
                                                     QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort())}
                                             + arguments,
                                         30000);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(reason), qPrintable(run.err));
        // Nothing is printed on standard output, not even a partial profile.
        QVERIFY(run.out.isEmpty());
        QCOMPARE(ReadLines(tlsLog_).size(), logged);
    }

    // The client's first bytes are a TLS handshake record, never an MBAP header, and nothing
    // follows in the clear when the peer is not TLS.
    void nothingGoesOutInTheClear()
    {
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        QByteArray received;
        // Stands in for a converter without TLS. It records every byte the client sends and
        // answers each arrival with a fixed non-TLS reply.
        connect(&listener, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *peer = listener.nextPendingConnection();
            connect(peer, &QTcpSocket::readyRead, peer, [&, peer] {
                received += peer->readAll();
                // Not TLS: answers garbage, as a plain converter would.
                peer->write(QByteArray::fromHex("000100000003018302"));
            });
        });
        ConverterLinkSettings link;
        link.host = QStringLiteral("127.0.0.1");
        link.port = listener.serverPort();
        link.unit = 1;
        link.tls = true;
        link.tlsFiles = {Cert("ca.pem"), Cert("operator.pem"), Cert("operator.key")};
        Converter converter(link, QStringLiteral("test"));
        // With reads on open and recovery both off, the link settles in Failed after the one
        // handshake, and the check below can wait for it.
        converter.SetReadsOnOpen(false);
        converter.Supervisor()->SetRecovers(false);
        converter.Open();
        QTRY_VERIFY_WITH_TIMEOUT(converter.Status().state == LinkState::Failed, 10000);
        QCOMPARE(converter.Status().errorCode, SocketErrorNumber::TlsHandshake);
        // A TLS record header is five bytes. Content type 0x16 is a handshake record, and 0x03 is
        // the record's major version byte, so the client opened with TLS and not with a Modbus
        // frame.
        QVERIFY(received.size() >= 5);
        QCOMPARE(uint8_t(received.at(0)), uint8_t(0x16));
        QCOMPARE(uint8_t(received.at(1)), uint8_t(0x03));
        // The role is known even though the handshake failed. It is taken from the configured
        // client certificate "operator.pem".
        QCOMPARE(converter.Role(), QStringLiteral("Operator"));
    }

    // The role as a certificate carries it: a UTF8String taken as it is (long forms of its length
    // included) and bounded; none, or another ASN.1 type, is no role.
    void roleOfACertificate_data()
    {
        // The extension text is handed to MakeClient for the role of a freshly made client
        // certificate. An empty text makes a certificate with no role.
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("role");
        QTest::newRow("operator") << "ASN1:UTF8String:Operator" << "Operator";
        QTest::newRow("none") << "" << "";
        QTest::newRow("not a UTF8String") << "ASN1:INTEGER:5" << "";
        QTest::newRow("printable string") << "ASN1:PRINTABLESTRING:Operator" << "";
        QTest::newRow("non-ASCII") << "ASN1:FORMAT:UTF8,UTF8String:Inžinierius" << "Inžinierius";
        // 200 characters need a long form of the DER length. The role found is cut to
        // MaxRoleLength characters.
        QTest::newRow("200 characters, cut") << "ASN1:UTF8String:" + QString(200, u'R') << QString(MaxRoleLength, u'R');
    }

    void roleOfACertificate()
    {
        QFETCH(QString, extension);
        QFETCH(QString, role);
        // The file name comes from the data tag, with spaces and commas turned into dashes. For
        // example, "200 characters, cut" gives "role-200-characters--cut".
        const QString name = QStringLiteral("role-%1").arg(QTest::currentDataTag()).replace(u' ', u'-').replace(u',', u'-');
        QString error;
        QVERIFY2(certs_.MakeClient(name, extension, &error), qPrintable(error));
        QCOMPARE(CertificateFileRole(certs_.Path(name + QStringLiteral(".pem"))), role);
    }

    // The role goes with every write into the audit log; a read-only role's write is answered with
    // exception 1 by the simulator and the command says so; an operator's is written.
    void roleDecidesWhatIsWritten()
    {
        const QString audit = dir_.filePath(QStringLiteral("role-audit.jsonl"));
        const QString address = QStringLiteral("127.0.0.1:%1").arg(tls_.TcpPort());
        const CtlRun read = RunCtlProcess(QStringList{QStringLiteral("read"), QStringLiteral("--tcp"), address} + TlsArguments("viewer"), 30000);
        QCOMPARE(read.code, 0);
        const QString file = dir_.filePath(QStringLiteral("changed.json"));
        // The applied file differs from the read by 7 seconds of poll period, so apply has a write
        // to send.
        QVERIFY(WriteChangedProfile(read.out, 7, file));

        const CtlRun viewer = RunCtlProcess(QStringList{QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("apply"), file,
                                                        QStringLiteral("--tcp"), address}
                                                + TlsArguments("viewer"),
                                            30000, Env(audit));
        QCOMPARE(viewer.code, 1);
        QVERIFY2(viewer.err.contains(QLatin1String("illegal function (1)")) && viewer.err.contains(QLatin1String("Viewer")),
                 qPrintable(viewer.err));
        // Only this test writes through tls_, so exactly one function-16 line is expected in the
        // shared log. It is the viewer's write, answered with exception 1.
        const QStringList refused = ReadLines(tlsLog_).filter(QStringLiteral("fc=16"));
        QCOMPARE(refused.size(), 1);
        QVERIFY(refused.first().contains(QLatin1String("exception 1 (role Viewer may only read)")));

        const CtlRun operatorRun = RunCtlProcess(QStringList{QStringLiteral("apply"), file, QStringLiteral("--tcp"), address}
                                                     + TlsArguments("operator"),
                                                 30000, Env(audit));
        QVERIFY2(operatorRun.code == 0, qPrintable(operatorRun.err));

        // One record per apply, in run order. The viewer's refusal came from the simulator, so its
        // reason field stays empty. The link is recorded with its "tls:" prefix.
        const AuditLog::ReadResult log = AuditLog(audit).Read();
        QCOMPARE(log.records.size(), 2);
        QCOMPARE(log.records[0].outcome, QStringLiteral("refused"));
        QCOMPARE(log.records[0].role, QStringLiteral("Viewer"));
        QVERIFY(log.records[0].reason.isEmpty());
        QVERIFY(log.records[0].link.startsWith(QLatin1String("tls:127.0.0.1:")));
        QCOMPARE(log.records[1].outcome, QStringLiteral("confirmed"));
        QCOMPARE(log.records[1].role, QStringLiteral("Operator"));
    }

    // --read-only, the environment or the system-wide settings: the write never leaves mv3ctl
    // and goes into the audit log as refused, for that reason.
    void readOnlyApplySendsNoWrite_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("--read-only") << "option";
        QTest::newRow("MV3_READ_ONLY=1") << "environment";
        QTest::newRow("system-wide settings") << "system";
    }

    void readOnlyApplySendsNoWrite()
    {
        QFETCH(QString, how);
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("sim.log"));
        SimProcess sim;
        // A plain simulator of its own with its own request log, so every line in that log belongs
        // to this row.
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--log"), log}));
        const QString address = QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort());
        const CtlRun read = RunCtlProcess({QStringLiteral("read"), QStringLiteral("--unit"), QStringLiteral("1"), QStringLiteral("--tcp"), address}, 30000);
        QCOMPARE(read.code, 0);
        const QString file = dir.filePath(QStringLiteral("changed.json"));
        // Poll period +1: apply would have exactly the "apklausos_laikai" group to write.
        QVERIFY(WriteChangedProfile(read.out, 1, file));

        const QString audit = dir.filePath(QStringLiteral("audit.jsonl"));
        QProcessEnvironment env = Env(audit);
        QStringList arguments{QStringLiteral("--lang"), QStringLiteral("en")};
        if (how == QLatin1String("option"))
            arguments << QStringLiteral("--read-only");
        else if (how == QLatin1String("environment"))
            env.insert(QStringLiteral("MV3_READ_ONLY"), QStringLiteral("1"));
        const QString system = dir.filePath(QStringLiteral("system.ini"));
        QFile s(system);
        QVERIFY(s.open(QIODevice::WriteOnly));
        // The system settings file is written in every row but holds the read-only switch only in
        // the "system" row. MV3_SYSTEM_CONFIG points at it in all three rows.
        s.write(how == QLatin1String("system") ? "[Prieiga]\nTikSkaityti=1\n" : "");
        s.close();
        env.insert(QStringLiteral("MV3_SYSTEM_CONFIG"), system);
        arguments << QStringLiteral("apply") << file << QStringLiteral("--unit") << QStringLiteral("1") << QStringLiteral("--tcp") << address;
        const CtlRun apply = RunCtlProcess(arguments, 30000, env);
        QCOMPARE(apply.code, 1);
        QVERIFY2(apply.err.contains(QLatin1String("read-only")), qPrintable(apply.err));
        // The log is read only after the simulator has stopped. Every line must be a function-3
        // read, the one from the read step, so the write never reached the simulator.
        sim.Stop();
        for (const QString &line : ReadLines(log))
            QVERIFY2(ParseLogLine(line).value(QStringLiteral("fc")) == QLatin1String("3"), qPrintable(line));
        const AuditLog::ReadResult records = AuditLog(audit).Read();
        QCOMPARE(records.records.size(), 1);
        QCOMPARE(records.records[0].outcome, QStringLiteral("refused"));
        QCOMPARE(records.records[0].reason, QStringLiteral("read-only"));
        // One refused record, naming the reason and the changed group.
        QCOMPARE(records.records[0].group, QStringLiteral("apklausos_laikai"));
    }
};

QTEST_GUILESS_MAIN(TlsTest)
#include "tls_test.moc"
