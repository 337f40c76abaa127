#include "server/request_log.h"

#include <cstdio>

bool RequestLog::Open(const QString &target, QString *error)
{
    auto file = std::make_unique<QFile>();
    bool opened = false;
    if (target == QLatin1String("-")) {
        opened = file->open(stdout, QIODevice::WriteOnly | QIODevice::Text);
    } else {
        file->setFileName(target);
        opened = file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    }
    if (!opened) {
        *error = QStringLiteral("cannot write the request log %1: %2").arg(target, file->errorString());
        return false;
    }
    file_ = std::move(file);
    return true;
}

void RequestLog::Write(const QString &line)
{
    if (!file_)
        return;
    file_->write(line.toUtf8());
    file_->write("\n");
    file_->flush();
}

QString RequestLog::Line(const QDateTime &when, const QString &transport, uint8_t slave,
                         const QByteArray &requestPdu, const QString &outcome,
                         const QStringList &notes)
{
    RequestRecord r = DecodeRequestPdu(slave, requestPdu);
    if (r.function == 6 && requestPdu.size() == 5) {   // write single register
        r.start = uint16_t(uint8_t(requestPdu.at(1)) << 8 | uint8_t(requestPdu.at(2)));
        r.count = 1;
        r.data = requestPdu.mid(3, 2);
    }
    QString line = when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    line += QStringLiteral(" %1 slave=%2 fc=%3 start=%4 count=%5")
                .arg(transport)
                .arg(r.slave)
                .arg(r.function)
                .arg(r.start)
                .arg(r.count);
    if (r.function == 16 || (r.function == 6 && r.count == 1))
        line += QStringLiteral(" data=") + QString::fromLatin1(r.data.toHex());
    else if (r.function != 3)
        line += QStringLiteral(" pdu=") + QString::fromLatin1(requestPdu.toHex());
    line += QLatin1Char(' ') + outcome;
    if (!notes.isEmpty())
        line += QStringLiteral(" (") + notes.join(QStringLiteral(", ")) + QLatin1Char(')');
    return line;
}
