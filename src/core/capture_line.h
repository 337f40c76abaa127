#pragma once
// One line of the diagnostics page's capture log.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <span>

// "yyyy-mm-dd hh:nn:ss -- " then every byte as two upper-case hex digits followed by a blank:
// "2024-06-15 12:34:56 -- 68 0A E5 ". With `cut` (the converter holds more than was read) the
// line ends in "..." after the last blank.
QString CaptureLine(const QDateTime &at, std::span<const uint8_t> bytes, bool cut = false);

// A line of the log taken apart again (the operator may also have typed or pasted one): the time
// before " -- " (empty when there is none), the text after it (the whole line without one), and
// whether it ends in the "..." of a sequence longer than one read.
struct CaptureLineParts {
    QString stamp;
    QString hex;
    bool cut = false;
};
CaptureLineParts SplitCaptureLine(const QString &line);
