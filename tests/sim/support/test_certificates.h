#pragma once
// Throwaway certificates for the TLS tests, made by openssl in a temporary folder of their own
// (nothing with a private key is kept in the sources): a CA and another CA, the converter's
// certificate, one whose time is over, and client certificates with a role, with a read-only
// role, whose time is over, and signed by the other CA. EC P-256 keys: quick to make.
//
//   ca.pem, other-ca.pem                  the CAs
//   server.pem/.key                       the converter (IP 127.0.0.1), valid
//   expired-server.pem/.key               the converter, valid in January 2020 only
//   operator.pem/.key                     role Operator
//   viewer.pem/.key                       role Viewer (reads only on the simulator)
//   norole.pem/.key                       no role extension
//   expired.pem/.key                      role Operator, valid in January 2020 only
//   stranger.pem/.key                     role Operator, signed by other-ca

#include <QString>
#include <QTemporaryDir>

class TestCertificates {
public:
    // False, with the reason, when openssl is missing or fails.
    bool Make(QString *error);
    QString Path(const QString &name) const { return dir_.filePath(name); }
    // One more client certificate signed by "ca", its role extension's value as openssl's
    // configuration writes it ("ASN1:UTF8String:Operator", "ASN1:INTEGER:5").
    bool MakeClient(const QString &name, const QString &roleExtension, QString *error)
    {
        return Leaf(name, QStringLiteral("ca"), roleExtension, false, error);
    }

private:
    bool Run(const QStringList &arguments, QString *error) const;
    bool Leaf(const QString &name, const QString &ca, const QString &roleExtension, bool expired, QString *error) const;

    QTemporaryDir dir_;
};
