#pragma once
// A window under test: its own settings file in a temporary folder, an in-process line to a
// register map (or another backend) instead of a serial port or socket, and the message boxes it
// raises collected instead of shown.

#include "app/connection_control.h"
#include "app/diagnostics_view.h"
#include "app/draft_marks.h"
#include "app/main_window.h"
#include "app/page_refresh.h"
#include "app/profile_files.h"
#include "app/values_table.h"
#include "app/values_watch.h"
#include "session/clock_controller.h"
#include "session/configuration_controller.h"
#include "session/converter_session.h"
#include "session/current_values_controller.h"
#include "session/diagnostics_controller.h"
#include "session/meter_list_controller.h"
#include "session/meter_search_controller.h"
#include "session/profile_writer.h"
#include "support/converter_test_access.h"
#include "support/inprocess_transport.h"
#include "support/register_map_backend.h"

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class WindowHarness {
public:
    WindowHarness();
    ~WindowHarness();

    QString ConfigPath() const { return dir_.filePath(QStringLiteral("konfig.ini")); }
    void WriteConfig(const QByteArray &text) const;
    QByteArray ReadConfig() const;
    bool ConfigExists() const;

    // Builds the window (runs its construction sequence).
    TForm1 &Start();
    // Writes the settings file, builds the window with its poll timer stopped (no clock reads
    // between the requests a test compares), shows it and lets the start-up exchanges end.
    TForm1 &StartShown(const QByteArray &config);
    TForm1 &Form() { return *form_; }
    // Closes the window through its close path, as the operator would.
    void Close();

    // End-to-end tests talk through the real serial and TCP transports instead.
    bool realTransports = false;
    // Where the window looks for stable serial device names (empty: an empty folder of its own,
    // so that the machine's adapters do not change what a test sees).
    QString serialByIdDirectory;
    // Message boxes open as real modal dialogs instead of being collected in `messages`.
    bool realMessageBoxes = false;
    // The traffic log's file (as --traffic-log gives it); empty: none.
    QString trafficLogPath;
    // The watch rules file (empty: the one MV3_WATCH_RULES names), and --mqtt (empty: none).
    QString watchRulesPath;
    QString mqttBroker;
    MqttOptions mqtt;      // the rest of --mqtt's options (TLS, user, password)
    // --read-only, and why (empty: not given).
    QString readOnly;

    // Questions the window asks, and how they are answered (No unless the test says otherwise).
    QList<ShownMessage> questions;
    std::function<bool(const ShownMessage &)> answer = [](const ShownMessage &) { return false; };

    // File names the window asks for (file dialogs), and the answer (empty: cancelled).
    QList<FileQuestion> fileQuestions;
    std::function<QString(const FileQuestion &)> fileAnswer = [](const FileQuestion &) { return QString(); };

    RegisterMapBackend registers;
    InProcessLine line;
    QList<ShownMessage> messages;
    // Called for every message as it is shown (e.g. to look at the file at that moment).
    std::function<void(const ShownMessage &)> onMessage;

    QList<RequestRecord> Requests() const { return line.Requests(); }
    QStringList MessageTexts() const;

private:
    QTemporaryDir dir_;
    std::unique_ptr<TForm1> form_;
};

// Lets the event loop run until the component has nothing left to do (bounded).
void WaitIdle(TForm1 &form, int timeoutMs = 3000);

// Three clock reads, each to its end: answered, refused with exception 2, and unanswered (the line
// is left silent).
void ClockReadAnsweredRefusedUnanswered(WindowHarness &h, TForm1 &form);

// The pixels each watched widget repainted, by object name (or class name).
class PaintTally : public QObject {
public:
    // Watches `widget` and every widget in it.
    void Watch(QWidget *widget);
    void Clear() { pixels.clear(); }
    qint64 Pixels(const QString &name) const { return pixels.value(name); }
    // "name: pixels" of everything painted, for a failure message.
    QString Listed() const;

    QMap<QString, qint64> pixels;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// What the operator sees of `widget`: its part of its window's backing store. Empty where the
// platform keeps no image of the window.
QImage ShownPixels(QWidget *widget);
// The widget painted whole, afresh.
QImage FreshPixels(QWidget *widget);

// With MV3_SCREENSHOT_DIR set: `widget` saved there as NAME-light.png and NAME-dark.png (the
// application's palette made dark for the second), for a person to look at. Without it, nothing.
void SaveLightAndDarkShots(QWidget *widget, const QString &name);
