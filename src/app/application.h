#pragma once
// The application object: an exception escaping any event handler is shown to the operator in
// the error box and the program goes on.

#include <QApplication>
#include <functional>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Shows an exception's message; until it is set, messages go to standard error.
    std::function<void(const QString &message)> OnException;

private:
    void Report(const QString &message);
};
