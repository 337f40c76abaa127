#include "link/tls_files.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslCertificateExtension>
#include <QSslKey>

namespace {

// PEM files are small; anything larger is not one.
constexpr qint64 MaxPemBytes = 1 << 20;

bool ReadPem(const QString &file, QByteArray *data, QString *error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(file, f.errorString());
        return false;
    }
    *data = f.read(MaxPemBytes + 1);
    if (data->size() > MaxPemBytes) {
        *error = QStringLiteral("%1 is too large for a PEM file").arg(file);
        return false;
    }
    return true;
}

bool ReadCertificates(const QString &file, QList<QSslCertificate> *certificates, QString *error)
{
    QByteArray data;
    if (!ReadPem(file, &data, error))
        return false;
    *certificates = QSslCertificate::fromData(data, QSsl::Pem);
    if (certificates->isEmpty()) {
        *error = QStringLiteral("%1 holds no PEM certificate").arg(file);
        return false;
    }
    return true;
}

bool ReadKey(const QString &file, QSslKey *key, QString *error)
{
    QByteArray data;
    if (!ReadPem(file, &data, error))
        return false;
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        QSslKey candidate(data, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!candidate.isNull()) {
            *key = candidate;
            return true;
        }
    }
    *error = QStringLiteral("%1 holds no unencrypted PEM private key").arg(file);
    return false;
}

bool Configure(const TlsFiles &files, bool server, QSslConfiguration *configuration, QString *error)
{
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setProtocol(QSsl::TlsV1_2OrLater);
    if (files.caFile.isEmpty()) {
        *error = QStringLiteral("no CA file given");
        return false;
    }
    QList<QSslCertificate> ca;
    if (!ReadCertificates(files.caFile, &ca, error))
        return false;
    // Only the operator's CA: the system's store has nothing to say about a converter.
    c.setCaCertificates(ca);
    c.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (files.certificateFile.isEmpty() != files.keyFile.isEmpty()) {
        *error = QStringLiteral("a certificate needs its key file, and a key its certificate");
        return false;
    }
    if (server && files.certificateFile.isEmpty()) {
        *error = QStringLiteral("no certificate given");
        return false;
    }
    if (!files.certificateFile.isEmpty()) {
        QList<QSslCertificate> chain;
        QSslKey key;
        if (!ReadCertificates(files.certificateFile, &chain, error) || !ReadKey(files.keyFile, &key, error))
            return false;
        c.setLocalCertificateChain(chain);
        c.setPrivateKey(key);
    }
    *configuration = c;
    return true;
}

bool Says(const QString &text, const char *words)
{
    return text.contains(QLatin1String(words), Qt::CaseInsensitive);
}

} // namespace

bool ClientTlsConfiguration(const TlsFiles &files, QSslConfiguration *configuration, QString *error)
{
    return Configure(files, false, configuration, error);
}

bool ServerTlsConfiguration(const TlsFiles &files, QSslConfiguration *configuration, QString *error)
{
    return Configure(files, true, configuration, error);
}

QString CertificateRole(const QSslCertificate &certificate)
{
    for (const QSslCertificateExtension &extension : certificate.extensions()) {
        if (extension.oid() != QLatin1String(RoleExtensionOid))
            continue;
        // Qt gives an extension it does not know as its DER value: tag 12 (UTF8String), a short
        // or long form length, the text.
        const QByteArray der = extension.value().toByteArray();
        if (der.size() < 2 || uint8_t(der.at(0)) != 0x0C)
            return {};
        qsizetype length = uint8_t(der.at(1));
        qsizetype at = 2;
        if (length & 0x80) {
            const int bytes = int(length & 0x7F);
            if (bytes < 1 || bytes > 2 || der.size() < 2 + bytes)
                return {};
            length = 0;
            for (int i = 0; i < bytes; ++i)
                length = (length << 8) | uint8_t(der.at(2 + i));
            at += bytes;
        }
        if (length > der.size() - at)
            return {};
        QString role;
        for (const QChar ch : QString::fromUtf8(der.mid(at, length))) {
            if (ch.category() != QChar::Other_Control && ch != QChar::ReplacementCharacter && !ch.isSurrogate())
                role += ch;
        }
        return role.left(MaxRoleLength);
    }
    return {};
}

QString CertificateFileRole(const QString &file)
{
    QList<QSslCertificate> certificates;
    QString error;
    if (file.isEmpty() || !ReadCertificates(file, &certificates, &error))
        return {};
    return CertificateRole(certificates.first());
}

QList<QSslError> TlsErrorsThatCount(const QList<QSslError> &errors)
{
    QList<QSslError> counted;
    for (const QSslError &e : errors) {
        if (e.error() != QSslError::HostNameMismatch)
            counted.append(e);
    }
    return counted;
}

int TlsVerificationNumber(const QList<QSslError> &errors)
{
    for (const QSslError &e : errors) {
        switch (e.error()) {
        case QSslError::CertificateExpired:
        case QSslError::CertificateNotYetValid:
            return SocketErrorNumber::TlsExpired;
        default:
            break;
        }
    }
    return errors.isEmpty() ? SocketErrorNumber::TlsHandshake : SocketErrorNumber::TlsUntrusted;
}

int TlsFailureNumber(const QString &errorString)
{
    // OpenSSL names the alert the peer sent ("tlsv13 alert certificate required").
    if (Says(errorString, "certificate required") || Says(errorString, "peer did not return a certificate"))
        return SocketErrorNumber::TlsNoClientCertificate;
    if (Says(errorString, "alert certificate expired"))
        return SocketErrorNumber::TlsClientExpired;
    if (Says(errorString, "alert unknown ca") || Says(errorString, "alert bad certificate")
        || Says(errorString, "alert certificate unknown") || Says(errorString, "alert decrypt error"))
        return SocketErrorNumber::TlsClientRejected;
    return SocketErrorNumber::TlsHandshake;
}
