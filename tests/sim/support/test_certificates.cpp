/*
 * Creates test certificates with the openssl command-line tool inside a temporary folder. Make
 * first creates two self-signed CAs, "ca" and "other-ca". It then asks Leaf for each end
 * certificate, stopping at the first failure. Leaf writes the config, database and serial files
 * that `openssl ca` needs, creates a P-256 key and request, and signs them. Some leaves carry a
 * role text in an extra extension, and some have fixed validity dates in the past. Run executes
 * each openssl command in the folder and turns a failure into an error text.
 */
#include "sim/support/test_certificates.h"

#include <QFile>
#include <QProcess>

bool TestCertificates::Run(const QStringList &arguments, QString *error) const
{
    QProcess openssl;
    // Running inside the folder lets relative names in the arguments, and dir=. in the config,
    // resolve there.
    openssl.setWorkingDirectory(dir_.path());
    openssl.start(QStringLiteral("openssl"), arguments);
    // A timeout, a crash and a nonzero exit are all failures. error must not be null, because it
    // is written on every failure.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        if (openssl.state() != QProcess::NotRunning) {
            openssl.kill();
            openssl.waitForFinished(2000);
        }
        *error = QStringLiteral("openssl %1: %2 %3")
                     .arg(arguments.join(u' '), openssl.errorString(), QString::fromUtf8(openssl.readAllStandardError()));
        return false;
    }
    return true;
}

bool TestCertificates::Leaf(const QString &name, const QString &ca, const QString &roleExtension, bool expired,
                            QString *error) const
{
    QFile extensions(Path(name + QStringLiteral(".cnf")));
    if (!extensions.open(QIODevice::WriteOnly))
        return false;
    // `openssl ca` takes dates in the past, which `x509 -days` cannot give.
    QByteArray config = "[ca]\ndefault_ca=test\n[test]\ndir=.\ndatabase=" + name.toUtf8() + ".db\nnew_certs_dir=.\n"
                        "serial=" + name.toUtf8() + ".serial\ndefault_md=sha256\npolicy=any\nunique_subject=no\n"
                        "default_days=30\n[any]\ncommonName=supplied\n[ext]\nbasicConstraints=CA:FALSE\n"
                        "subjectAltName=IP:127.0.0.1\n";
    if (!roleExtension.isEmpty())
        config += "1.3.6.1.4.1.50316.802.1=" + roleExtension.toUtf8() + "\n";
    extensions.write(config);
    extensions.close();
    // Opening the file for writing creates the empty database that `openssl ca` needs.
    QFile(Path(name + QStringLiteral(".db"))).open(QIODevice::WriteOnly);
    QFile serial(Path(name + QStringLiteral(".serial")));
    if (!serial.open(QIODevice::WriteOnly))
        return false;
    // The serial is read as hexadecimal, so each leaf gets serial 0x1000.
    serial.write("1000\n");
    serial.close();
    QStringList sign{QStringLiteral("ca"), QStringLiteral("-batch"), QStringLiteral("-notext"),
                     QStringLiteral("-config"), name + QStringLiteral(".cnf"), QStringLiteral("-extensions"), QStringLiteral("ext"),
                     QStringLiteral("-cert"), ca + QStringLiteral(".pem"), QStringLiteral("-keyfile"), ca + QStringLiteral(".key"),
                     QStringLiteral("-in"), name + QStringLiteral(".csr"), QStringLiteral("-out"), name + QStringLiteral(".pem")};
    if (expired)
        sign << QStringLiteral("-startdate") << QStringLiteral("20200101000000Z") << QStringLiteral("-enddate")
             << QStringLiteral("20200201000000Z");
    // The key and request come first, named after the leaf with CN equal to the name. The signing
    // step then reads that request.
    return Run({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                name + QStringLiteral(".key"), QStringLiteral("-out"), name + QStringLiteral(".csr"), QStringLiteral("-subj"),
                QStringLiteral("/CN=") + name},
               error)
        && Run(sign, error);
}

bool TestCertificates::Make(QString *error)
{
    if (!dir_.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    for (const QString &ca : {QStringLiteral("ca"), QStringLiteral("other-ca")}) {
        // Each CA has a P-256 key, a 30-day validity and the common name "<name> test".
        if (!Run({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                  QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"),
                  QStringLiteral("-keyout"), ca + QStringLiteral(".key"), QStringLiteral("-out"), ca + QStringLiteral(".pem"),
                  QStringLiteral("-subj"), QStringLiteral("/CN=") + ca + QStringLiteral(" test"), QStringLiteral("-days"),
                  QStringLiteral("30")},
                 error))
            return false;
    }
    const QString ca = QStringLiteral("ca");
    // "stranger" is the only leaf signed by other-ca. "expired" and "expired-server" get the past
    // dates. Only operator, viewer, expired and stranger carry a role.
    return Leaf(QStringLiteral("server"), ca, {}, false, error)
        && Leaf(QStringLiteral("expired-server"), ca, {}, true, error)
        && Leaf(QStringLiteral("operator"), ca, QStringLiteral("ASN1:UTF8String:Operator"), false, error)
        && Leaf(QStringLiteral("viewer"), ca, QStringLiteral("ASN1:UTF8String:Viewer"), false, error)
        && Leaf(QStringLiteral("norole"), ca, {}, false, error)
        && Leaf(QStringLiteral("expired"), ca, QStringLiteral("ASN1:UTF8String:Operator"), true, error)
        && Leaf(QStringLiteral("stranger"), QStringLiteral("other-ca"), QStringLiteral("ASN1:UTF8String:Operator"), false, error);
}
