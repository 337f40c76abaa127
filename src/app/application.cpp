/*
 * Delivers every event through QApplication and catches any exception it throws, reporting its
 * text to OnException or as a warning; the event then counts as not handled.
 */
#include "app/application.h"

#include "core/exception_text.h"

#include <exception>

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        Report(ExceptionText(std::current_exception()));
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
