#pragma once
// What a test may set of a converter's data directly, as if the converter had been read to hold
// it: the meter count of a values page under test, a float layout, a meter-list layout.

#include "session/converter.h"

class ConverterTestAccess {
public:
    static ConverterData &Data(Converter *converter) { return converter->data_; }
};

// The data of the window's converter, writable (tests only).
#define TEST_DATA(form) ConverterTestAccess::Data((form).Keitiklis)
