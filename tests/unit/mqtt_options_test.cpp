// The broker options both programs take: the port TLS brings, the files TLS needs, and the
// password, which comes from a file only its owner can read or from MV3_MQTT_PASSWORD.

#include "core/mqtt_options.h"

#include <QCommandLineParser>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Keeps its test files in one temporary folder for the whole run, so the paths written by
// commandLines_data stay valid while each row executes.
class MqttOptionsTest : public QObject {
    Q_OBJECT

private:
    // The folder and the files in it are removed when the test object is destroyed.
    QTemporaryDir dir_;

    // Returns the file's full path, or an empty string when opening fails or fewer bytes were
    // written. The permissions are applied only after the file is closed.
    QString Write(const QString &name, const QByteArray &bytes, QFile::Permissions permissions)
    {
        QFile file(dir_.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        file.close();
        file.setPermissions(permissions);
        return file.fileName();
    }

private slots:
    // The files cover four cases. ca is readable by everyone. secret is owner-only and holds "pa
    // ss" followed by CRLF and a second line: only the first line counts, the line ending is
    // dropped and the inner blank is kept. shared is readable by group and others. empty holds
    // only a newline.
    void commandLines_data()
    {
        const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner;
        const QString ca = Write(QStringLiteral("ca.crt"), "PEM", own | QFile::ReadGroup | QFile::ReadOther);
        const QString secret = Write(QStringLiteral("secret"), "pa ss\r\nsecond line\n", own);
        const QString shared = Write(QStringLiteral("shared"), "pass\n", own | QFile::ReadGroup | QFile::ReadOther);
        const QString empty = Write(QStringLiteral("empty"), "\n", own);

        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("environment");   // MV3_MQTT_PASSWORD
        QTest::addColumn<QString>("expected");      // "host port tls user password" or "error: words"
        const QString m = QStringLiteral("--mqtt");
        // Without TLS the port defaults to 1883.
        QTest::newRow("plain") << QStringList{m, QStringLiteral("broker.lan")} << "" << "broker.lan 1883 - - -";
        // Giving --mqtt-ca turns TLS on, and the default port becomes 8883.
        QTest::newRow("TLS takes 8883") << QStringList{m, QStringLiteral("broker.lan"), QStringLiteral("--mqtt-ca"), ca} << ""
                                        << "broker.lan 8883 tls - -";
        // A port after the colon in the host wins over the TLS default.
        QTest::newRow("TLS on a port given") << QStringList{m, QStringLiteral("b:1884"), QStringLiteral("--mqtt-ca"), ca} << ""
                                             << "b 1884 tls - -";
        // The file wins over MV3_MQTT_PASSWORD, which is set to "env" here.
        QTest::newRow("password from an owner's file") << QStringList{m, QStringLiteral("b"), QStringLiteral("--mqtt-user"), QStringLiteral("u"),
                                                                      QStringLiteral("--mqtt-password-file"), secret}
                                                       << "env" << "b 1883 - u pa ss";
        QTest::newRow("password from the environment") << QStringList{m, QStringLiteral("b"), QStringLiteral("--mqtt-user"), QStringLiteral("u")}
                                                       << "env pass" << "b 1883 - u env pass";
        // Without --mqtt-user the environment password is not taken.
        QTest::newRow("environment without a user") << QStringList{m, QStringLiteral("b")} << "env pass" << "b 1883 - - -";
#ifndef Q_OS_WIN
        // This row is built only outside Windows.
        QTest::newRow("password file others can read") << QStringList{m, QStringLiteral("b"), QStringLiteral("--mqtt-user"), QStringLiteral("u"),
                                                                      QStringLiteral("--mqtt-password-file"), shared}
                                                       << "" << "error: chmod 600";
#endif
        QTest::newRow("empty password file") << QStringList{m, QStringLiteral("b"), QStringLiteral("--mqtt-user"), QStringLiteral("u"),
                                                            QStringLiteral("--mqtt-password-file"), empty}
                                             << "" << "error: tuščias";
        // A folder given as the password file is refused.
        QTest::newRow("password file a folder") << QStringList{m, QStringLiteral("b"), QStringLiteral("--mqtt-user"), QStringLiteral("u"),
                                                               QStringLiteral("--mqtt-password-file"), dir_.path()}
                                                << "" << "error: slaptažodžio failas";
        // A password file needs --mqtt-user.
        QTest::newRow("password file without a user") << QStringList{m, QStringLiteral("b"), QStringLiteral("--mqtt-password-file"), secret}
                                                      << "" << "error: --mqtt-user";
        // A user name containing a line break is refused.
        QTest::newRow("a user name with a newline") << QStringList{m, QStringLiteral("b"), QStringLiteral("--mqtt-user"), QStringLiteral("a\nb")}
                                                    << "" << "error: --mqtt-user";
        QTest::newRow("CA not there") << QStringList{m, QStringLiteral("b"), QStringLiteral("--mqtt-ca"), dir_.filePath(QStringLiteral("none"))}
                                      << "" << "error: --mqtt-ca";
        // A client certificate needs its key.
        QTest::newRow("certificate without key") << QStringList{m, QStringLiteral("b"), QStringLiteral("--mqtt-ca"), ca,
                                                                QStringLiteral("--mqtt-cert"), ca}
                                                 << "" << "error: --mqtt-key";
        // A certificate and key still need --mqtt-ca.
        QTest::newRow("certificate without CA") << QStringList{m, QStringLiteral("b"), QStringLiteral("--mqtt-cert"), ca,
                                                               QStringLiteral("--mqtt-key"), ca}
                                                << "" << "error: --mqtt-ca";
        // The TLS options are refused without --mqtt.
        QTest::newRow("TLS without a broker") << QStringList{QStringLiteral("--mqtt-ca"), ca} << "" << "error: eina su --mqtt";
        // The discovery prefix may not contain the + wildcard.
        QTest::newRow("discovery prefix with a wildcard")
            << QStringList{m, QStringLiteral("b"), QStringLiteral("--mqtt-discovery"), QStringLiteral("--mqtt-discovery-prefix"), QStringLiteral("ha/+")}
            << "" << "error: --mqtt-discovery-prefix";
        // The prefix may not contain an empty level between two slashes.
        QTest::newRow("discovery prefix with an empty level")
            << QStringList{m, QStringLiteral("b"), QStringLiteral("--mqtt-discovery"), QStringLiteral("--mqtt-discovery-prefix"), QStringLiteral("ha//x")}
            << "" << "error: --mqtt-discovery-prefix";
        // The prefix alone, without --mqtt-discovery, is refused.
        QTest::newRow("discovery prefix alone") << QStringList{m, QStringLiteral("b"), QStringLiteral("--mqtt-discovery-prefix"), QStringLiteral("ha")}
                                                << "" << "error: --mqtt-discovery";
    }

    void commandLines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, environment);
        QFETCH(QString, expected);
        // The variable is set or cleared for every row, so a value from an earlier row or from the
        // calling shell cannot reach Take.
        if (environment.isEmpty())
            qunsetenv("MV3_MQTT_PASSWORD");
        else
            qputenv("MV3_MQTT_PASSWORD", environment.toUtf8());
        const MqttCommandLine mqtt;
        QCommandLineParser parser;
        mqtt.AddTo(parser);
        // "mv3ctl" stands in as the program name that QCommandLineParser expects first in the
        // list.
        QVERIFY(parser.parse(QStringList{QStringLiteral("mv3ctl")} + arguments));
        MqttOptions options;
        const QString error = mqtt.Take(parser, &options);
        // The variable is cleared as soon as Take has read it.
        qunsetenv("MV3_MQTT_PASSWORD");
        // An error row passes when the message contains the words after the seven-character
        // "error: " prefix.
        if (expected.startsWith(QLatin1String("error: "))) {
            QVERIFY2(error.contains(expected.mid(7)), qPrintable(error));
            return;
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const auto orDash = [](const QString &text) { return text.isEmpty() ? QStringLiteral("-") : text; };
        // The first two arg calls fill %1 and %2. The three-string arg call then fills %3, %4 and
        // %5, with a dash standing for each empty field.
        QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(options.host)
                     .arg(options.port)
                     .arg(options.Tls() ? QStringLiteral("tls") : QStringLiteral("-"), orDash(options.user), orDash(options.password)),
                 expected);
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication.
QTEST_GUILESS_MAIN(MqttOptionsTest)
#include "mqtt_options_test.moc"
