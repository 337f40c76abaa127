#pragma once
// The application object: an exception escaping any event handler is shown to the operator in
// the error box and the program goes on.

#include <QApplication>
#include <functional>

class TApplication : public QApplication {
    Q_OBJECT
public:
    // Called before the application object exists. On Unix, Qt's own event dispatcher instead of
    // GLib's: it turns a reply around into the next request markedly faster, and the tool needs
    // nothing of GLib's main loop (no GTK dialogs). QT_NO_GLIB set by the user is kept.
    static void ChooseEventDispatcher();
    TApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Shows an exception's message; until it is set, messages go to standard error.
    std::function<void(const QString &message)> OnException;

private:
    void Report(const QString &message);
};
