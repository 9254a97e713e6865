// libFuzzer harness for the MC Ethernet answer check and the taking of data from an answer.
//
// Input: byte 0 selects the frame (low two bits: 0 1E, 1 3E, 2 or 3 4E) and the code (bit 2
// set: ASCII); byte 1 is the command byte of a binary 1E request and byte 2 the second
// character of an ASCII 1E request; byte 3 the number of words a read asks for. The rest is
// the answer as received (at most one receive buffer).
//
// Build and run (from the source tree):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Iinclude -Isrc
//       fuzz/mc_check_response_fuzz.cpp src/mc/response.cpp src/mc/ethernet_link.cpp (and what it uses)
//       -o mc_check_response_fuzz
//   mkdir -p /tmp/mc_corpus
//   ./mc_check_response_fuzz -max_len=4100 /tmp/mc_corpus fuzz/corpus/mc_check_response
// (new inputs go to the first folder; the committed seeds stay as they are)
// Replay the corpus only: ./mc_check_response_fuzz fuzz/corpus/mc_check_response/*
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "mc/mc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const int frameBits = data[0] & 3;
    const McCoding coding{frameBits == 0   ? McFrame::k1E
                          : frameBits == 1 ? McFrame::k3E
                                           : McFrame::k4E,
                          (data[0] & 4) != 0};
    // The request as the 1E check reads it: command byte, or the command's two characters.
    const std::uint8_t request[2] = {data[1], data[2]};
    const int words = data[3];
    const std::size_t count = size - 4 > kBufferSize ? kBufferSize : size - 4;

    // Exactly the bytes that arrived, so that any read past the count is caught.
    std::unique_ptr<std::uint8_t[]> answer(new std::uint8_t[count == 0 ? 1 : count]);
    if (count > 0) std::memcpy(answer.get(), data + 4, count);

    Answer a{};
    const int n = static_cast<int>(count);
    if (!mcCheckAnswer(coding, answer.get(), n, request, 2, &a)) return 0;
    if (a.endCode != 0) return 0;
    const int size1 = mcWordDataSize(coding, 1);
    const int wanted = words * size1;
    for (const bool checkLength : {true, false}) {
        if (!dataArrived(a, n, wanted, checkLength)) continue;
        if (a.dataOffset + wanted > n) std::abort();  // data would come from bytes never received
        unsigned sum = 0;
        for (int k = 0; k < words; ++k)
            sum += mcDataWord(coding, answer.get() + a.dataOffset + k * size1);
        volatile unsigned sink = sum;
        (void)sink;
    }
    return 0;
}
