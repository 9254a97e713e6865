// Block read and block write, split into requests of at most 64 words.
//
// A word of a bit device (types 0 to 7) holds the 16 bits from its address on, so between
// the requests of a bit device the address advances by 16 for each word moved; a word
// device advances by one.
#include <algorithm>

#include "fa3/fa3.h"

namespace {

std::int64_t addressStep(std::int32_t type) {
    return fa3IsBitDevice(type) ? kFa3BitsPerWord : 1;
}

// `count` words of a valid `type` from `address` on (arguments already checked): a read
// passes `readInto`, a write `writeFrom`. *done (when given) counts the words moved so far.
ResultCode transferBlock(int ch, std::int32_t type, std::int32_t address, std::int32_t count,
                         std::uint16_t* readInto, const std::uint16_t* writeFrom,
                         std::int32_t* done) {
    // The address of the last request must still be one the host can name; nothing is sent
    // otherwise.
    const std::int64_t step = addressStep(type);
    const std::int64_t lastStart =
        static_cast<std::int64_t>((count - 1) / kFa3BlockWords) * kFa3BlockWords * step;
    if (address + lastStart > kFa3MaxAddress) return RESULT_BAD_ARGUMENT;

    const Fa3Coding coding = fa3Coding(ch);
    const bool reading = readInto != nullptr;
    const Fa3Command command = reading ? Fa3Command::kBlockRead : Fa3Command::kBlockWrite;
    std::uint8_t* out = g_state[ch].sendBuffer;
    std::int32_t moved = 0;
    while (moved < count) {
        const int n = std::min(count - moved, kFa3BlockWords);
        const auto at = static_cast<std::int32_t>(address + moved * step);
        const int length =
            reading ? fa3BuildBlockRead(out, kBufferSize, coding, type, at, n)
                    : fa3BuildBlockWrite(out, kBufferSize, coding, type, at, n, writeFrom + moved);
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

ResultCode fa3ReadDeviceBlock(int ch, std::int32_t type, std::int32_t address, std::int32_t count,
                              std::uint16_t* values, std::int32_t* done) {
    if (done != nullptr) *done = 0;
    if (values == nullptr || address < 1 || count < 1) return RESULT_BAD_ARGUMENT;
    if (!fa3ValidType(type)) return RESULT_BAD_DEVICE;
    return transferBlock(ch, type, address, count, values, nullptr, done);
}

ResultCode fa3WriteDeviceBlock(int ch, std::int32_t type, std::int32_t address, std::int32_t count,
                               const std::uint16_t* values, std::int32_t* done) {
    if (done != nullptr) *done = 0;
    if (values == nullptr || address < 1 || count < 1) return RESULT_BAD_ARGUMENT;
    if (!fa3ValidType(type) || type == kFa3InputType) return RESULT_BAD_DEVICE;
    return transferBlock(ch, type, address, count, nullptr, values, done);
}
