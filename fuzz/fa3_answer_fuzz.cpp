// libFuzzer harness for the FA-M3 answer check, the end rule of the request's answer
// lengths and the taking of data from an answer.
//
// Input: byte 0 selects the code (bit 0 set: ASCII) and the request (bits 1-3: block read,
// block write, bit write, random read, random write; higher values wrap); byte 1 the CPU
// number (low two bits + 1); byte 2 the words or records of the request (low six bits + 1,
// at most 32 for random requests). The rest is the answer as received (at most one receive
// buffer). The request is built by the driver's own builders, as it would have been sent.
//
// Build and run with scripts/fuzz.sh; replay the corpus only:
//   ./fa3_answer_fuzz fuzz/corpus/fa3_answer/*
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fa3/fa3.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const bool ascii = (data[0] & 1) != 0;
    const auto command = static_cast<Fa3Command>(((data[0] >> 1) & 7) % 5);
    const Fa3Coding coding{ascii, static_cast<std::uint8_t>((data[1] & 3) + 1)};
    const bool random = command == Fa3Command::kRandomRead || command == Fa3Command::kRandomWrite;
    int n = (data[2] & 63) + 1;
    if (random && n > kFa3RandomRecords) n = kFa3RandomRecords;
    if (command == Fa3Command::kBitWrite) n = 1;

    std::uint8_t request[kBufferSize] = {};
    std::uint16_t values[kFa3BlockWords] = {};
    Fa3Record records[kFa3RandomRecords];
    for (int i = 0; i < kFa3RandomRecords; ++i) records[i] = {i % kFa3DeviceTypeCount, i + 1, 0};
    switch (command) {
        case Fa3Command::kBlockRead:
            fa3BuildBlockRead(request, kBufferSize, coding, 8, 100, n);
            break;
        case Fa3Command::kBlockWrite:
            fa3BuildBlockWrite(request, kBufferSize, coding, 8, 100, n, values);
            break;
        case Fa3Command::kBitWrite:
            fa3BuildBitWrite(request, kBufferSize, coding, 1, 201, true);
            break;
        case Fa3Command::kRandomRead:
            fa3BuildRandomRead(request, kBufferSize, coding, records, n);
            break;
        case Fa3Command::kRandomWrite:
            fa3BuildRandomWrite(request, kBufferSize, coding, records, n);
            break;
    }

    const std::size_t count = size - 3 > kBufferSize ? kBufferSize : size - 3;
    // Exactly the bytes that arrived, so that any read past the count is caught.
    std::unique_ptr<std::uint8_t[]> answer(new std::uint8_t[count == 0 ? 1 : count]);
    if (count > 0) std::memcpy(answer.get(), data + 3, count);
    const int received = static_cast<int>(count);

    // The receive's verdict on what arrived; the rule reads no byte of it.
    const EndRule rule = fa3EndRule(coding, command, n);
    volatile auto verdict = judgeEnd(rule, answer.get(), received);
    (void)verdict;

    Answer a{};
    if (fa3CheckAnswer(ascii, request, answer.get(), received, &a) != RESULT_OK) return 0;
    if (a.endCode != 0) return 0;
    const bool reads = command == Fa3Command::kBlockRead || command == Fa3Command::kRandomRead;
    const int wanted = reads ? fa3DataSize(ascii, n) : 0;
    if (!dataArrived(a, received, wanted, true)) return 0;
    if (wanted > 0 && a.dataOffset + wanted > received) std::abort();  // data never received
    std::uint16_t words[kFa3BlockWords];
    const int taken = reads ? n : 0;
    fa3DataWords(ascii, answer.get() + a.dataOffset, taken, words);
    unsigned sum = 0;
    for (int k = 0; k < taken; ++k) sum += words[k];
    volatile unsigned sink = sum;
    (void)sink;
    return 0;
}
