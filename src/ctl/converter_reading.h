#pragma once
// The converter's configuration read as the window reads it when a link opens: the settings
// groups, the identity, the clock and the meter list, through the same controllers. A read-back
// that ends with a piece missing is run again at once for the missing pieces (as many runs as the
// controller allows in a row that read nothing new); Finished tells whether it came whole.

#include "session/clock_controller.h"
#include "session/configuration_controller.h"
#include "session/configuration_record.h"
#include "session/meter_list_controller.h"

#include <QObject>

struct ConverterData;

class ConverterReading : public QObject {
    Q_OBJECT
public:
    ConverterReading(ConverterSession *session, ConverterData *data, ConverterAddressLink link,
                     QObject *parent = nullptr);

    void Start();
    bool Running() const { return running_; }

    ClockController *Clock() const { return clock_; }
    ConfigurationController *Configuration() const { return configuration_; }
    MeterListController *MeterList() const { return meterList_; }
    ConfigurationRecord &Record() { return record_; }
    const ConfigurationRecord &Record() const { return record_; }

signals:
    void Finished(bool whole);

private:
    void RunEnded(bool incomplete);

    ConfigurationRecord record_;
    ClockController *clock_;
    ConfigurationController *configuration_;
    MeterListController *meterList_;
    bool running_ = false;
    bool runStarted_ = false;
};
