// libFuzzer harness for the Host Link answer: the end rule ("*" CR), the answer check
// (FCS, unit number, ICF of the header form, end code, data) and the text walk of a
// multiple-read answer.
//
// Input: byte 0 gives the settings the request was built from (bit 0: long header, bits
// 1-5: unit number); byte 1 the number of multiple-read records expected. The rest is the
// answer as received (at most one receive buffer).
//
// Build and run with scripts/fuzz.sh; replay the corpus only:
//   ./hostlink_answer_fuzz fuzz/corpus/hostlink_answer/*
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fins/hostlink.h"
#include "fins/response.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    FinsConfig fins{};
    fins.GCT = 2;
    fins.DA1 = (data[0] & 1) != 0 ? 1 : 0;
    fins.UnitNumber = (data[0] >> 1) & 0x1F;
    const int records = data[1];

    const std::size_t count = size - 2 > kBufferSize ? kBufferSize : size - 2;
    // Exactly the characters that arrived, so that any read past the count is caught.
    std::unique_ptr<std::uint8_t[]> answer(new std::uint8_t[count == 0 ? 1 : count]);
    if (count > 0) std::memcpy(answer.get(), data + 2, count);
    const int n = static_cast<int>(count);

    // The receive judges every prefix of what arrives.
    const EndRule rule = hostLinkEndRule();
    int verdicts = 0;
    for (int i = 0; i <= n; ++i)
        verdicts += judgeEnd(rule, answer.get(), i) == EndVerdict::Complete;
    volatile int sink = verdicts;
    (void)sink;

    Answer a{};
    const ResultCode rc = hostLinkCheckAnswer(answer.get(), n, fins, a);
    // Only a whole frame passes the check.
    if (rc == RESULT_OK && judgeEnd(rule, answer.get(), n) != EndVerdict::Complete) std::abort();
    if (rc != RESULT_OK) {
        if (a.endCode != 0 || a.dataOffset != 0 || a.dataLength != 0) std::abort();
        return 0;
    }
    if ((a.endCode & ~kFinsEndCodeMask) != 0) std::abort();
    // The data lie between the end code and the FCS, inside what arrived.
    if (a.dataLength > 0 && (a.dataOffset <= 0 || a.dataOffset + a.dataLength + 4 != n)) {
        std::abort();
    }
    std::uint16_t values[256];
    finsWalkMultipleRead(kFinsTextCoding, a.dataLength > 0 ? answer.get() + a.dataOffset : nullptr,
                         a.dataLength, records, values);
    return 0;
}
