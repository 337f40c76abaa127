#include "core/exception_text.h"

#include <QCoreApplication>
#include <QStringDecoder>

namespace {

QString MessageText(const char *what)
{
    if (!what || !*what)
        return UnknownExceptionText();
    const QByteArray bytes(what);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // A message that is not UTF-8 comes from the system (e.g. a Windows error text in the local
    // code page); read it the way the system wrote it.
    if (utf8.hasError())
        text = QString::fromLocal8Bit(bytes);
    return text;
}

} // namespace

QString UnknownExceptionText()
{
    return QCoreApplication::translate("ExceptionText", "Nežinoma klaida");
}

QString ExceptionText(const std::exception_ptr &error)
{
    if (!error)
        return UnknownExceptionText();
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return MessageText(e.what());
    } catch (...) {
        return UnknownExceptionText();
    }
}
