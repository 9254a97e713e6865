// Names and plain-words sentences of the library's result codes, in one table.
#pragma once

#include <cstdint>

struct ResultCodeInfo {
    std::uint32_t value;
    const char* name;
    const char* text;
};

// Every library code (0, the 0xNN000000 failures and the busy code), in value order.
extern const ResultCodeInfo kResultCodes[];
extern const int kResultCodeCount;

// The entry of a library code; null for a controller's own end or error code.
const ResultCodeInfo* findResultCode(std::uint32_t value);
