// libFuzzer harness for the end rule of answers with a full length and an error range (MC
// over Ethernet, FA-M3). Input: full length / 4, range minimum, range maximum (255 is -1,
// an empty range), then the input of end_rule_harness.h.
// Build with the PLCWIRE_LIBFUZZER configuration (scripts/fuzz.sh).
#include "end_rule_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const int maximum = data[2] == 255 ? -1 : data[2];
    return fuzzing::runEndRule(fullOrRangeRule(data[0] * 4, data[1], maximum), data + 3, size - 3);
}
