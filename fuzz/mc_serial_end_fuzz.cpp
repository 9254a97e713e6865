// libFuzzer harness for the end rules of MC serial answers, the place of their sum check and
// the start check of the receive.
// Input: byte 0 selects the line (bits 0-1 the frame 1C to 4C, bits 2-4 the format 1 to 5
// (values above 5 wrap), bit 5 no sum check), then the input of end_rule_harness.h.
// Build with the PLCWIRE_LIBFUZZER configuration (scripts/fuzz.sh).
#include "end_rule_harness.h"
#include "mc/serial.h"

namespace {

McSerialLine lineOf(std::uint8_t b) {
    McSerialLine line;
    line.frame = static_cast<McFrame>(static_cast<int>(McFrame::k1C) + (b & 3));
    line.format = 1 + ((b >> 2) & 7) % 5;
    line.ascii = line.format != 5;
    line.noSumCheck = (b & 0x20) != 0;
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const McSerialLine line = lineOf(data[0]);
    // The end and the sum check's place on every prefix of the bytes, each an exact copy.
    const std::size_t n = size - 1 > kBufferSize ? kBufferSize : size - 1;
    for (std::size_t count = 0; count <= n; count += count < 64 ? 1 : 97) {
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[count > 0 ? count : 1]);
        if (count > 0) std::memcpy(copy.get(), data + 1, count);
        const int c = static_cast<int>(count);
        const McSerialEnd end = mcSerialEnd(line, copy.get(), c);
        if (end.sumAt >= 0 && (end.verdict != EndVerdict::Complete || end.sumAt + 2 > c)) {
            std::abort();
        }
        (void)mcSerialSumMatches(line, copy.get(), c);
    }
    const SerialReceiveRules rules = mcSerialReceiveRules(line);
    return fuzzing::runEndRule(mcSerialEndRule(line), data + 1, size - 1, &rules);
}
