// Bit changes over a driver's block read, block write and bit write.
#include "core/bit_ops.h"

std::uint16_t changeBit(std::uint16_t word, std::int32_t bit, BitChange change) {
    const auto mask = static_cast<std::uint16_t>(1u << (static_cast<std::uint32_t>(bit) & 15));
    switch (change) {
        case BitChange::Set:
            return static_cast<std::uint16_t>(word | mask);
        case BitChange::Reset:
            return static_cast<std::uint16_t>(word & ~mask);
        case BitChange::Invert:
            break;
    }
    return static_cast<std::uint16_t>(word ^ mask);
}

ResultCode changeBitInWord(int ch, BlockReadFn read, BlockWriteFn write, std::int32_t type,
                           std::int32_t address, std::int32_t bit, BitChange change) {
    std::uint16_t word = 0;
    const ResultCode r = read(ch, type, address, 1, &word, nullptr);
    if (r != RESULT_OK) return r;
    word = changeBit(word, bit, change);
    return write(ch, type, address, 1, &word, nullptr);
}

ResultCode reverseBitDevice(int ch, BlockReadFn read, BitWriteFn write, const BitSource& source,
                            std::int32_t type, std::int32_t address, std::int32_t bit) {
    std::uint16_t word = 0;
    const ResultCode r = read(ch, source.readType, source.readAddress, 1, &word, nullptr);
    if (r != RESULT_OK) return r;
    const bool isOn = ((word >> (static_cast<std::uint32_t>(source.readBit) & 15)) & 1u) != 0;
    return write(ch, !isOn, type, address, bit);
}
