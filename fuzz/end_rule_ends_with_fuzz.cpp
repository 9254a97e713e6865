// libFuzzer harness for the end rule of text answers ended by two characters (CR LF of
// answer lines, "*" CR of text frames). Input: the two characters, the minimum count, then
// the input of end_rule_harness.h.
// Build with the PLCWIRE_LIBFUZZER configuration (scripts/fuzz.sh).
#include "end_rule_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    return fuzzing::runEndRule(endsWithRule(data[0], data[1], data[2]), data + 3, size - 3);
}
