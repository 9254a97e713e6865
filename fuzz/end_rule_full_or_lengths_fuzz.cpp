// libFuzzer harness for the end rule of answers with a full length and two short lengths
// (FINS: an answer without data and a bare FINS/TCP header). Input: full length / 4, the
// two short lengths, then the input of end_rule_harness.h.
// Build with the PLCWIRE_LIBFUZZER configuration (scripts/fuzz.sh).
#include "end_rule_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    return fuzzing::runEndRule(fullOrLengthsRule(data[0] * 4, data[1], data[2]), data + 3,
                               size - 3);
}
