#pragma once
// Keeps a cycle's new readings: into the reading log (the cycle in one transaction) and, when a
// broker is given, published to it. The window and mv3ctl keep readings through this one piece.

#include "session/converter_data.h"

#include <QList>
#include <QString>
#include <functional>

class ReadingLog;
class MqttPublisher;
struct LoggedReading;

class ReadingKeeper {
public:
    void SetLog(ReadingLog *log) { log_ = log; }          // nullptr: nothing is logged
    ReadingLog *Log() const { return log_; }
    // Ignored when the tool is built without MQTT.
    void SetPublisher(MqttPublisher *publisher) { publisher_ = publisher; }
    MqttPublisher *Publisher() const { return publisher_; }
    // Where a cycle's readings go instead of (or besides) a log of this thread: the window hands
    // them to its log's writer thread and to its trend windows. False with the reason refuses them.
    using CycleSink = std::function<bool(const QList<LoggedReading> &cycle, QString *error)>;
    void SetCycleSink(CycleSink sink) { sink_ = std::move(sink); }
    bool Active() const { return log_ || publisher_ || sink_; }

    // The readings of these meters (as ConverterData holds them now), stamped with the tool's
    // time now. False with the reason when the log could not take them (a full disk, a file
    // gone); the broker still got them.
    bool Keep(const ConverterData &data, const QList<int> &meters, QString *error);

private:
    ReadingLog *log_ = nullptr;
    MqttPublisher *publisher_ = nullptr;
    CycleSink sink_;
};
