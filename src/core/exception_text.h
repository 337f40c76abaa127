#pragma once
// One text for an exception that escaped a handler, wherever it is caught (the component, the
// window, the application's event loop): its message read as UTF-8, as the tool's own messages
// are written, or a Lithuanian fallback when it carries none.

#include <QString>
#include <exception>

// Call inside a catch block with std::current_exception(), or with any stored exception.
QString ExceptionText(const std::exception_ptr &error);
// The text for an exception that carries no readable message.
QString UnknownExceptionText();
