/*
 * Checks the MQTT settings given on the command line and copies them into an MqttOptions record.
 * MqttCommandLine owns the eight QCommandLineOption objects: AddTo registers them on a parser,
 * Given tells whether --mqtt was passed, and Take runs after parsing. Take works in a fixed order:
 * TLS files first, then the broker address, whose default port depends on TLS, then the user, the
 * password and discovery. It returns the first problem as an operator-readable message, and fields
 * set before that problem stay set. ParseMqttBroker, ReadMqttPasswordFile and IsTopicPrefix are
 * the helpers Take uses.
 */
#include "core/mqtt_options.h"

#include "core/file_access.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <utility>

QString ParseMqttBroker(const QString &text, MqttOptions *options)
{
    QString host = text.trimmed();
    // The default port is chosen before the text is read, so options->caFile must already be set
    // for a bare host to mean 8883; Take sets the CA before calling this.
    quint16 port = options->Tls() ? 8883 : 1883;
    // The last colon splits off the port: "broker.lan:1884" gives host "broker.lan" and port 1884.
    // "x:" and "x:0" are refused, because toUInt fails on the first and yields 0 on the second.
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        bool ok = false;
        const uint value = host.mid(colon + 1).toUInt(&ok);
        if (!ok || value == 0 || value > 65535)
            return QCoreApplication::translate("MqttPublisher", "netinkamas MQTT brokerio prievadas „%1“").arg(host.mid(colon + 1));
        port = quint16(value);
        host = host.left(colon);
    }
    // Accepts host names only: a letter or digit first, then up to 252 letters, digits, dots or
    // hyphens. An empty host fails, as do brackets and underscores.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9.-]{0,252}$"));
    if (!name.match(host).hasMatch())
        return QCoreApplication::translate("MqttPublisher", "netinkamas MQTT brokerio adresas „%1“").arg(host);
    // The options change only when both parts pass, so a refused text leaves host and port as they
    // were.
    options->host = host;
    options->port = port;
    return {};
}

QString ReadMqttPasswordFile(const QString &path, QString *password)
{
    const QString shown = QDir::toNativeSeparators(path);
    // Any failure from ReadOperatorFile is reported with its own reason, after the path in native
    // form.
    const FileRead read = ReadOperatorFile(path, 4096);
    if (!read.Ok())
        return QCoreApplication::translate("MqttPublisher", "slaptažodžio failas %1: %2").arg(shown, read.error);
#ifndef Q_OS_WIN
    // Windows keeps its rights in ACLs that these bits do not tell; there the folder's rights hold.
    const QFile::Permissions others = QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther;
    // Any group or other read or write bit refuses the file: mode 640 fails and 600 passes.
    if (QFileInfo(path).permissions() & others)
        return QCoreApplication::translate("MqttPublisher",
                                           "slaptažodžio failą %1 gali skaityti ar keisti ne tik jo savininkas: "
                                           "leiskite jį skaityti tik sau (chmod 600 %1)")
            .arg(shown);
#endif
    // Only the first line counts. Everything from the first newline on is dropped, then one
    // trailing carriage return, so a file saved with CRLF endings gives the same password.
    QByteArray line = read.bytes;
    if (const qsizetype end = line.indexOf('\n'); end >= 0)
        line.truncate(end);
    if (line.endsWith('\r'))
        line.chop(1);
    // A file whose first line is empty is refused, even when later lines hold text.
    if (line.isEmpty())
        return QCoreApplication::translate("MqttPublisher", "slaptažodžio failas %1 tuščias").arg(shown);
    *password = QString::fromUtf8(line);
    return {};
}

bool IsTopicPrefix(const QString &text)
{
    // Accepts 1 to 100 characters. "a/b" passes; "a//b", "/a" and "a/" fail on an empty level;
    // "a/+" fails on a wildcard.
    if (text.isEmpty() || text.size() > 100)
        return false;
    for (const QString &level : text.split(QLatin1Char('/'))) {
        if (level.isEmpty())
            return false;
        for (const QChar c : level) {
            if (c == u'+' || c == u'#' || c.category() == QChar::Other_Control)
                return false;
        }
    }
    return true;
}

// The help texts are translated when the object is built, so it must be created after the
// translator is installed for them to appear in the operator's language.
MqttCommandLine::MqttCommandLine()
    : broker(QStringLiteral("mqtt"),
             QCoreApplication::translate("MqttOptions", "Skelbti rodmenis, stebėjimo taisyklių pažeidimus ir keitiklio būseną "
                                                        "MQTT brokeriui <host[:port]> (numatytasis prievadas 1883, su TLS 8883)."),
             QStringLiteral("host[:port]")),
      ca(QStringLiteral("mqtt-ca"),
         QCoreApplication::translate("MqttOptions", "Jungtis prie brokerio per TLS: brokerio sertifikatą turi būti pasirašiusi "
                                                    "ši sertifikatų įstaiga (PEM failas <file>), ir jis turi atitikti adresą."),
         QStringLiteral("file")),
      cert(QStringLiteral("mqtt-cert"),
           QCoreApplication::translate("MqttOptions", "Su --mqtt-ca: programos sertifikatas brokeriui (PEM failas <file>)."),
           QStringLiteral("file")),
      key(QStringLiteral("mqtt-key"),
          QCoreApplication::translate("MqttOptions", "Su --mqtt-cert: to sertifikato privatusis raktas (PEM failas <file>)."),
          QStringLiteral("file")),
      user(QStringLiteral("mqtt-user"), QCoreApplication::translate("MqttOptions", "Brokerio vartotojo vardas <name>."),
           QStringLiteral("name")),
      passwordFile(QStringLiteral("mqtt-password-file"),
                   QCoreApplication::translate("MqttOptions", "Su --mqtt-user: slaptažodis pirmojoje failo <file> eilutėje; "
                                                              "failą skaityti turi galėti tik jo savininkas. Be jo "
                                                              "slaptažodis imamas iš MV3_MQTT_PASSWORD."),
                   QStringLiteral("file")),
      discovery(QStringLiteral("mqtt-discovery"),
                QCoreApplication::translate("MqttOptions", "Skelbti Home Assistant aptikimo konfigūracijas: kiekviena skaitiklio "
                                                           "reikšmė atsiranda joje be nustatymų.")),
      discoveryPrefix(QStringLiteral("mqtt-discovery-prefix"),
                      QCoreApplication::translate("MqttOptions", "Su --mqtt-discovery: aptikimo temų priešdėlis <prefix> "
                                                                 "(numatytasis homeassistant)."),
                      QStringLiteral("prefix"))
{
}

void MqttCommandLine::AddTo(QCommandLineParser &parser) const
{
    // Options are registered in this order, which is also the order --help lists them.
    for (const QCommandLineOption *option : {&broker, &ca, &cert, &key, &user, &passwordFile, &discovery, &discoveryPrefix})
        parser.addOption(*option);
}

bool MqttCommandLine::Given(const QCommandLineParser &parser) const
{
    // Only --mqtt turns MQTT on; the other options given alone are caught by Take as errors.
    return parser.isSet(broker);
}

QString MqttCommandLine::Take(const QCommandLineParser &parser, MqttOptions *options) const
{
    // Builds the option's first name as typed on the command line, e.g. "--mqtt-ca", for use in
    // messages.
    const auto name = [](const QCommandLineOption &option) { return QStringLiteral("--") + option.names().constFirst(); };
    // Without --mqtt, any companion option is an error naming the first one set, in this order.
    // With none set, the empty result means MQTT stays off.
    if (!parser.isSet(broker)) {
        for (const QCommandLineOption *option : {&ca, &cert, &key, &user, &passwordFile, &discovery, &discoveryPrefix}) {
            if (parser.isSet(*option))
                return QCoreApplication::translate("MqttOptions", "%1 eina su --mqtt").arg(name(*option));
        }
        return {};
    }
    // Each file option must name an existing, readable file. It is stored as an absolute path, so
    // a later change of working directory does not lose it.
    for (const auto &[option, field] : {std::pair{&ca, &options->caFile}, std::pair{&cert, &options->certFile},
                                        std::pair{&key, &options->keyFile}}) {
        if (!parser.isSet(*option))
            continue;
        const QString path = parser.value(*option);
        const QFileInfo info(path);
        if (!info.isFile() || !info.isReadable())
            return QCoreApplication::translate("MqttOptions", "%1: failo %2 nėra arba jo negalima perskaityti")
                .arg(name(*option), QDir::toNativeSeparators(path));
        *field = info.absoluteFilePath();
    }
    // Certificate and key go together; one without the other is refused.
    if (options->certFile.isEmpty() != options->keyFile.isEmpty())
        return QCoreApplication::translate("MqttOptions", "--mqtt-cert ir --mqtt-key nurodomi kartu");
    // A client certificate needs TLS, and only a CA turns TLS on.
    if (!options->certFile.isEmpty() && !options->Tls())
        return QCoreApplication::translate("MqttOptions", "programos sertifikatas tik per TLS: nurodykite ir --mqtt-ca");
    // After the CA: a broker over TLS listens on 8883 unless told.
    if (const QString bad = ParseMqttBroker(parser.value(broker), options); !bad.isEmpty())
        return bad;
    if (parser.isSet(user)) {
        options->user = parser.value(user);
        static const QRegularExpression control(QStringLiteral("[\\x00-\\x1f\\x7f]"));
        // The user name is refused when empty, when longer than 256 UTF-8 bytes, or when it holds
        // a control character (0x00-0x1F or 0x7F).
        if (options->user.isEmpty() || options->user.toUtf8().size() > 256 || options->user.contains(control))
            return QCoreApplication::translate("MqttOptions", "netinkamas --mqtt-user vardas");
    }
    // A password file takes precedence over the environment. MV3_MQTT_PASSWORD is read only when a
    // user was named, so the variable alone is ignored.
    if (parser.isSet(passwordFile)) {
        if (const QString bad = ReadMqttPasswordFile(parser.value(passwordFile), &options->password); !bad.isEmpty())
            return bad;
    } else if (!options->user.isEmpty()) {
        options->password = qEnvironmentVariable("MV3_MQTT_PASSWORD");
    }
    // Catches a password file given without --mqtt-user, since the environment branch above needs
    // a user.
    if (!options->password.isEmpty() && options->user.isEmpty())
        return QCoreApplication::translate("MqttOptions", "slaptažodis be vartotojo vardo: nurodykite --mqtt-user");
    // --mqtt-discovery is a plain flag. A prefix given without it is refused, and the prefix must
    // pass IsTopicPrefix, so "ha/+" fails.
    options->discovery = parser.isSet(discovery);
    if (parser.isSet(discoveryPrefix)) {
        if (!options->discovery)
            return QCoreApplication::translate("MqttOptions", "--mqtt-discovery-prefix eina su --mqtt-discovery");
        options->discoveryPrefix = parser.value(discoveryPrefix);
        if (!IsTopicPrefix(options->discoveryPrefix))
            return QCoreApplication::translate("MqttOptions", "netinkamas --mqtt-discovery-prefix „%1“: temos lygiai be +, # ir tuščių")
                .arg(options->discoveryPrefix);
    }
    return {};
}
