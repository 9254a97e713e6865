#include "core/result_codes.h"

#include "plcwire.h"

// The rows come from the one list of the public header, in its order (value order).
const ResultCodeInfo kResultCodes[] = {
#define PLCWIRE_RESULT_CODE(name, text) {name, #name, text},
#include "plcwire_result_codes.h"
#undef PLCWIRE_RESULT_CODE
};
// Code that sees only the header knows the array without its length, so it needs this count to
// walk the table.
const int kResultCodeCount = sizeof kResultCodes / sizeof kResultCodes[0];

const ResultCodeInfo* findResultCode(std::uint32_t value) {
    for (const ResultCodeInfo& info : kResultCodes) {
        if (info.value == value) return &info;
    }
    return nullptr;
}
