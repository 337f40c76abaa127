#pragma once
// What the window is given when it is made (TFormOptions), and what it hands to the operator or
// to a test in its place: the boxes it shows and the file names it asks for.

#include "core/mqtt_options.h"
#include "session/converter_link_settings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// A message box the window shows: caption "Klaida" and an OK button, the error box for an
// exception that escaped a handler, a yes/no question (default answer No), or a report: a text
// over a table (its first row the header), such as the differences a profile write left.
class Converter;

struct ShownMessage {
    enum Kind { Error, Exception, Question, Report };
    Kind kind = Error;
    QString caption;
    QString text;
    QString informative;
    QList<QStringList> table = {};
    // The text and informative text are markup the window built itself, every outside piece (a
    // path, a device name) escaped; otherwise both are shown exactly as they are, as plain text.
    bool richText = false;
    // What the box is about ("lost:/dev/ttyUSB0"): a box still open when its cause has gone away
    // (the adapter is back) closes itself.
    QString cause = {};
};

// A message as plain text, its markup (if any) taken out: for standard error and logs.
QString PlainMessageText(const QString &text, bool richText);

// A file name the window asks the operator for.
struct FileQuestion {
    bool save = false;          // a file to write (else one to read)
    QString caption;
    QString filter;             // "Keitiklio profilis (*.json)"
    QString suggestedName;      // for a save: the name offered, without a folder
    QString suffix;             // for a save: added to a name typed without one ("json")
};

struct TFormOptions {
    QString configPath;                   // empty: konfig.ini beside the executable
    ConverterTransportFactory transportFactory;   // empty: the real serial and TCP transports
    // When set, message boxes go here instead of opening a modal dialog (tests, screenshots).
    std::function<void(const ShownMessage &)> messageSink;
    // When set, questions go here and its answer is taken; with only messageSink set every
    // question is answered No, so nothing is written that the operator did not confirm.
    std::function<bool(const ShownMessage &)> questionSink;
    // Where stable serial device names live (tests give a folder of their own); empty: the system's.
    QString serialByIdDirectory;
    // When set, file names are asked here instead of in a file dialog; an empty answer cancels.
    // With only messageSink set every file dialog is cancelled, so nothing waits for an operator.
    std::function<QString(const FileQuestion &)> fileNameSink;
    // --traffic-log: every line of the traffic log is appended to this file from start-up on.
    QString trafficLogPath;
    // --mqtt HOST[:PORT]: readings, watch rule changes and the converter's status published there,
    // with what mqtt holds besides the address (TLS, user and password, discovery).
    QString mqttBroker;
    MqttOptions mqtt;
    // The watch rules file; empty: the user's own (DefaultWatchRulesPath).
    QString watchRulesPath;
    // A converter of the fleet window's, lent to this window: shown as already read and asked
    // this window's own requests on the fleet's link. The link is the inventory's: the window does
    // not change it, and keeps nothing of it in the settings file. Null: a converter of its own.
    Converter *converter = nullptr;
    // The window's title in place of the program's (the fleet's name of the converter).
    QString title;
    // --read-only: nothing is written to the converter; why, in the operator's words. The
    // environment and the system-wide settings can make the window read-only as well (never the
    // other way).
    QString readOnly;
};
