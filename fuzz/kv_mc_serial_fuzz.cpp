// libFuzzer harness for the answers of the reduced 1C line of KV controllers through MC: its
// end rule (no text short answers, no DLE trailer, CR LF with protocol 13), the place of its
// sum check, its start check (DLE given up), its answer check and the taking of data.
// Input: byte 0 selects the line (bit 0: CR LF after each frame, bit 1: no sum check); byte 1
// the number of words a read asks for; then the input of end_rule_harness.h, whose bytes are
// also judged and checked as one answer.
// Build with the PLCWIRE_LIBFUZZER configuration (scripts/fuzz.sh).
#include "end_rule_harness.h"
#include "kv/mc_devices.h"

namespace {

McSerialLine lineOf(std::uint8_t b) {
    const int ch = 0;
    g_config[ch].Protocol = (b & 1) != 0 ? PROTOCOL_KV_MC_SERIAL_CRLF : PROTOCOL_KV_MC_SERIAL;
    g_mc[ch].NoSumCheckFlag = (b & 2) != 0 ? 1 : 0;
    McSerialLine line;
    if (!kvMcSerialLine(ch, &line)) std::abort();
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const McSerialLine line = lineOf(data[0]);
    const int words = data[1];
    const std::uint8_t* bytes = data + 2;
    const std::size_t n = size - 2 > kBufferSize ? kBufferSize : size - 2;

    // The end and the sum check's place on every prefix, each an exact copy.
    for (std::size_t count = 0; count <= n; count += count < 64 ? 1 : 97) {
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[count > 0 ? count : 1]);
        if (count > 0) std::memcpy(copy.get(), bytes, count);
        const int c = static_cast<int>(count);
        const McSerialEnd end = mcSerialEnd(line, copy.get(), c);
        if (end.sumAt >= 0 && (end.verdict != EndVerdict::Complete || end.sumAt + 2 > c)) {
            std::abort();
        }
        (void)mcSerialSumMatches(line, copy.get(), c);
    }

    // The whole input as one answer: its check, and its data only from bytes that arrived.
    std::unique_ptr<std::uint8_t[]> answer(new std::uint8_t[n > 0 ? n : 1]);
    if (n > 0) std::memcpy(answer.get(), bytes, n);
    const int c = static_cast<int>(n);
    Answer a{};
    if (mcSerialCheckResponse(line, answer.get(), c, &a) && a.endCode == 0) {
        if (a.dataLength < 0 || (a.dataLength > 0 && a.dataOffset + a.dataLength > c)) {
            std::abort();
        }
        const int wanted = words * 4;
        if (dataArrived(a, c, wanted, true)) {
            if (a.dataOffset + wanted > c) std::abort();
            unsigned sum = 0;
            for (int k = 0; k < words; ++k) {
                sum += mcDataWord(mcSerialCoding(line), answer.get() + a.dataOffset + k * 4);
            }
            volatile unsigned sink = sum;
            (void)sink;
        }
    }
    // The receive with the line's start check: an answer beginning with DLE, or any other
    // byte but ACK, NAK and STX, is given up 100 ms after the start.
    const SerialReceiveRules rules = mcSerialReceiveRules(line);
    return fuzzing::runEndRule(mcSerialEndRule(line), bytes, size - 2, &rules);
}
