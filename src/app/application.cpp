#include "app/application.h"

#include <exception>

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        Report(QString::fromUtf8(e.what()));
    } catch (...) {
        Report(QStringLiteral("Nežinoma klaida"));
    }
    return false;
}

void TApplication::Report(const QString &message)
{
    if (OnException)
        OnException(message);
    else
        qWarning("%s", qUtf8Printable(message));
}
