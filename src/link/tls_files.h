#pragma once
// The TLS side of a Modbus TCP link: the files turned into a configuration that checks the peer,
// the role a certificate carries, and why a secured connection failed as one of the numbers the
// operator is shown (SocketErrorNumber::Tls*).

#include "core/link_params.h"

#include <QList>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>

class QSslCertificate;

// The extension that carries a client's role (an ASN.1 UTF8String).
inline constexpr const char *RoleExtensionOid = "1.3.6.1.4.1.50316.802.1";
// Longest role taken from a certificate; a longer one is cut.
inline constexpr int MaxRoleLength = 64;

// The client's configuration: TLS 1.2 or later, the peer checked against the CA file, our
// certificate and key offered when given. False, with the reason, when a file cannot be used
// (no CA is an error: a converter's certificate is never taken unchecked).
bool ClientTlsConfiguration(const TlsFiles &files, QSslConfiguration *configuration, QString *error);
// The server's (the simulator's): its certificate and key, a client certificate required and
// checked against the CA file.
bool ServerTlsConfiguration(const TlsFiles &files, QSslConfiguration *configuration, QString *error);

// The role in a certificate's role extension; empty when it has none or it is not a UTF8String.
// Control characters are dropped and the text is bounded.
QString CertificateRole(const QSslCertificate &certificate);
// The role in the first certificate of a PEM file (empty: none, or the file cannot be read).
QString CertificateFileRole(const QString &file);

// Verification errors that matter to a client: those but a name that differs from the address
// (converters are reached by address and their certificates seldom name it; the CA is the
// operator's own).
QList<QSslError> TlsErrorsThatCount(const QList<QSslError> &errors);
// The number for the converter's certificate's verification errors.
int TlsVerificationNumber(const QList<QSslError> &errors);
// The number for a failed handshake or a session the peer ended with an alert, from its text.
int TlsFailureNumber(const QString &errorString);
