// libFuzzer harness for the MC serial answer check (ASCII, and binary with DLE removal) and
// the taking of data from the answer.
// Input: byte 0 selects the line (bits 0-1 the frame 1C to 4C, bits 2-4 the format 1 to 5
// (values above 5 wrap), bit 5 binary answers); byte 1 the number of words a read asks for.
// The rest is the answer as received (at most one receive buffer).
// Build with the PLCWIRE_LIBFUZZER configuration (scripts/fuzz.sh).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "mc/serial.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    McSerialLine line;
    line.frame = static_cast<McFrame>(static_cast<int>(McFrame::k1C) + (data[0] & 3));
    line.format = 1 + ((data[0] >> 2) & 7) % 5;
    line.ascii = (data[0] & 0x20) == 0;
    const int words = data[1];
    const std::size_t count = size - 2 > kBufferSize ? kBufferSize : size - 2;

    // Exactly the bytes that arrived, so that any read past the count is caught.
    std::unique_ptr<std::uint8_t[]> answer(new std::uint8_t[count == 0 ? 1 : count]);
    if (count > 0) std::memcpy(answer.get(), data + 2, count);
    const int n = static_cast<int>(count);

    (void)mcSerialSumMatches(line, answer.get(), n);
    Answer a{};
    if (!mcSerialCheckResponse(line, answer.get(), n, &a)) return 0;
    if (a.dataLength < 0 || (a.dataLength > 0 && a.dataOffset + a.dataLength > n)) std::abort();
    if (a.endCode != 0) return 0;
    const McCoding coding = mcSerialCoding(line);
    const int size1 = line.ascii ? 4 : 2;
    const int wanted = words * size1;
    if (!dataArrived(a, n, wanted, true)) return 0;
    if (a.dataOffset + wanted > n) std::abort();  // data would come from bytes never received
    unsigned sum = 0;
    for (int k = 0; k < words; ++k) {
        sum +=
            mcDataWord(McCoding{coding.frame, line.ascii}, answer.get() + a.dataOffset + k * size1);
    }
    volatile unsigned sink = sum;
    (void)sink;
    return 0;
}
