#pragma once
// The component over a scripted line, its events in a recorder: what the dispatch and link-state
// tests start every test from.

#include "link/fast_modbus.h"
#include "link/support/recorder.h"
#include "link/support/scripted_transport.h"

#include <memory>

struct ScriptedComponent {
    ScriptedLine line;
    Recorder rec;
    std::unique_ptr<TFastModbus> mb;

    // A fresh line, log and component.
    void Rebuild()
    {
        line = ScriptedLine();
        rec = Recorder();
        mb = std::make_unique<TFastModbus>();
        mb->SetTransportFactory(line.Factory());
        rec.Attach(*mb);
    }
};
