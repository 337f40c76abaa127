#pragma once

#include "app/main_window.h"

#include <QString>

// Builds the window, lets the first exchanges with the converter settle, saves a PNG of the
// window (with any message box it raised drawn over it) and returns the exit code.
int RunScreenshot(TFormOptions options, const QString &file, int page);

struct FleetWindowOptions;
struct FleetMember;
// The fleet window once every converter has had its first turn (at most half a minute), or the
// window of its converter `open` (-1: none) opened from it, as a PNG.
int RunFleetScreenshot(const QList<FleetMember> &members, FleetWindowOptions options, const QString &file, int open,
                       int page);
