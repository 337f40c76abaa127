#pragma once

#include "app/main_window.h"

#include <QString>

// Builds the window, lets the first exchanges with the converter settle, saves a PNG of the
// window (with any message box it raised drawn over it) and returns the exit code.
int RunScreenshot(TFormOptions options, const QString &file, int page);
