#pragma once

#include <QString>

// How a write ended, as the audit log of writes tells it.
enum class WriteVerdict {
    Confirmed,     // read back as written
    Differs,       // read back, the converter holds another value
    Refused,       // the converter answered with an exception
    NoAnswer,      // the write was not answered
    Unconfirmed,   // written, but no read back tells what the converter holds
};
// "confirmed", "differs", "refused", "no answer", "unconfirmed".
QString WriteVerdictText(WriteVerdict verdict);
