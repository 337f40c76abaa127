#include "ctl/converter_reading.h"

ConverterReading::ConverterReading(ConverterSession *session, ConverterData *data, ConverterAddressLink link,
                                   QObject *parent)
    : QObject(parent),
      clock_(new ClockController(session, data, this)),
      configuration_(new ConfigurationController(session, data, &record_, clock_, std::move(link), this)),
      meterList_(new MeterListController(session, data, &record_, configuration_, this))
{
    configuration_->SetMeterList(meterList_);
    connect(configuration_, &ConfigurationController::ReadBackRunStarted, this, [this] { runStarted_ = true; });
    connect(configuration_, &ConfigurationController::ReadBackEnded, this, &ConverterReading::RunEnded);
}

void ConverterReading::Start()
{
    running_ = true;
    // A link of its own, opened now: what is read belongs to it (the window bumps it as a link
    // opens).
    ++record_.linkEpoch_;
    configuration_->ForgetRetries();
    configuration_->NuskaitytiKonfiguracija();
}

void ConverterReading::RunEnded(bool incomplete)
{
    if (!running_)
        return;
    if (incomplete) {
        // Only the missing pieces, while runs still read something new.
        runStarted_ = false;
        configuration_->RetryIncompleteReadBack();
        if (runStarted_)
            return;
    }
    running_ = false;
    emit Finished(!incomplete);
}
