#include "model/converter_model.h"

#include <QElapsedTimer>
#include <QRegularExpression>

struct SystemSimClock::Private {
    QElapsedTimer timer;
};

SystemSimClock::SystemSimClock() : d(std::make_shared<Private>())
{
    d->timer.start();
}

qint64 SystemSimClock::MonotonicMs() const
{
    return d->timer.elapsed();
}

QDateTime SystemSimClock::WallClockNow() const
{
    return QDateTime::currentDateTime();
}

ManualSimClock::ManualSimClock(const QDateTime &wallClockStart) : start_(wallClockStart) {}

bool ParseFirmwareVersion(const QString &text, int *major, int *minor)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,3})\\.(\\d{1,2})$"));
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return false;
    const int high = match.captured(1).toInt();
    QString low = match.captured(2);
    if (low.size() == 1)
        low += QLatin1Char('0');   // "1.4" is 1.40
    if (high > 255)
        return false;
    *major = high;
    *minor = low.toInt();
    return true;
}
