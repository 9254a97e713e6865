// libFuzzer harness for the FINS answer decoders: the answer check over UDP or TCP, the
// walk through a multiple-read answer and the node-address answer.
//
// Input: byte 0 selects the transport (bit 0 set: TCP), byte 1 the number of multiple-read
// records expected; the rest is the answer as received (at most one receive buffer).
//
// Build and run (from the source tree):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Iinclude -Isrc
//       fuzz/fins_response_fuzz.cpp src/fins/response.cpp src/fins/areas.cpp
//       src/fins/frame.cpp -o fins_response_fuzz     (one command line)
//   mkdir -p /tmp/fins_corpus
//   ./fins_response_fuzz -max_len=4098 /tmp/fins_corpus fuzz/corpus/fins_response
// (new inputs go to the first folder; the committed seeds stay as they are)
// Replay the corpus only: ./fins_response_fuzz fuzz/corpus/fins_response/*
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fins/response.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const bool tcp = (data[0] & 1) != 0;
    const int records = data[1];
    const std::size_t count = size - 2 > kBufferSize ? kBufferSize : size - 2;

    // Exactly the bytes that arrived, so that any read past the count is caught.
    std::unique_ptr<std::uint8_t[]> answer(new std::uint8_t[count == 0 ? 1 : count]);
    std::memcpy(answer.get(), data + 2, count);
    const int n = static_cast<int>(count);

    Answer checked{};
    const ResultCode rc = finsCheckResponse(answer.get(), n, tcp, checked);
    if (rc == RESULT_OK) {
        if (checked.dataLength > 0 &&
            (checked.dataOffset < 0 || checked.dataOffset + checked.dataLength != n)) {
            std::abort();  // the data must lie exactly within what arrived
        }
        if ((checked.endCode & ~kFinsEndCodeMask) != 0) std::abort();
        std::uint16_t values[256];
        if (checked.dataLength > 0) {
            finsWalkMultipleRead(answer.get() + checked.dataOffset, checked.dataLength, records,
                                 values);
        } else {
            finsWalkMultipleRead(answer.get(), 0, records, values);
        }
    } else if (rc == RESULT_CONNECTION_CLOSED) {
        if (!tcp || checked.endCode != kFinsTcpErrorEndCode) std::abort();
    }

    std::uint8_t node = 0;
    if (finsCheckNodeAnswer(answer.get(), n, node) == RESULT_OK && (node < 1 || node > 254)) {
        std::abort();
    }
    return 0;
}
