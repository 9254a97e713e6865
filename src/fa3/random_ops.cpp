// Random read and random write: one word at each device of a list, in requests of at most
// 32 records. Bit devices are read and written as whole words here.
#include <algorithm>

#include "fa3/fa3.h"

namespace {

// The next `n` records of the list with their values; a record the driver cannot send ends
// the operation before its request goes out.
ResultCode takeRecords(const PlcDeviceEntry* list, const std::uint16_t* values, int n,
                       Fa3Record* records) {
    for (int i = 0; i < n; ++i) {
        if (!fa3ValidType(list[i].deviceType)) return RESULT_BAD_DEVICE;
        // A negative address would go out as a huge device number.
        if (list[i].address < 0) return RESULT_BAD_ARGUMENT;
        records[i] = {list[i].deviceType, list[i].address,
                      static_cast<std::uint16_t>(values != nullptr ? values[i] : 0)};
    }
    return RESULT_OK;
}

// A read passes `readInto`, a write `writeFrom`.
ResultCode transferRandom(int ch, const PlcDeviceEntry* list, std::int32_t count,
                          std::uint16_t* readInto, const std::uint16_t* writeFrom,
                          std::int32_t* done) {
    if (done != nullptr) *done = 0;
    if (list == nullptr || (readInto == nullptr && writeFrom == nullptr) || count < 1) {
        return RESULT_BAD_ARGUMENT;
    }
    const Fa3Coding coding = fa3Coding(ch);
    const bool reading = readInto != nullptr;
    const Fa3Command command = reading ? Fa3Command::kRandomRead : Fa3Command::kRandomWrite;
    std::uint8_t* out = g_state[ch].sendBuffer;
    Fa3Record records[kFa3RandomRecords];
    std::int32_t moved = 0;
    while (moved < count) {
        const int n = std::min(count - moved, kFa3RandomRecords);
        const ResultCode taken =
            takeRecords(list + moved, reading ? nullptr : writeFrom + moved, n, records);
        if (taken != RESULT_OK) return taken;
        const int length = reading ? fa3BuildRandomRead(out, kBufferSize, coding, records, n)
                                   : fa3BuildRandomWrite(out, kBufferSize, coding, records, n);
        if (length == 0) return RESULT_BAD_ARGUMENT;
        int dataOffset = 0;
        const ResultCode rc = fa3Exchange(ch, coding, command, length, n, &dataOffset);
        if (rc != RESULT_OK) return rc;
        if (reading) {
            fa3DataWords(coding.ascii, g_state[ch].receiveBuffer + dataOffset, n,
                         readInto + moved);
        }
        moved += n;
        if (done != nullptr) *done = moved;
    }
    return RESULT_OK;
}

}  // namespace

ResultCode fa3ReadDeviceRandom(int ch, const PlcDeviceEntry* list, std::int32_t count,
                               std::uint16_t* values, std::int32_t* done) {
    return transferRandom(ch, list, count, values, nullptr, done);
}

ResultCode fa3WriteDeviceRandom(int ch, const PlcDeviceEntry* list, std::int32_t count,
                                const std::uint16_t* values, std::int32_t* done) {
    return transferRandom(ch, list, count, nullptr, values, done);
}
