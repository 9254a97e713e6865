// Single bits: the bit write of bit devices, and set, reset and reverse over bit devices
// (types 0 to 7) and over a bit of a word device.
#include "fa3/fa3.h"

namespace {

enum class BitChange { kSet, kReset, kInvert };

std::uint16_t changed(std::uint16_t word, int bit, BitChange change) {
    const auto mask = static_cast<std::uint16_t>(1u << bit);
    switch (change) {
        case BitChange::kSet:
            return static_cast<std::uint16_t>(word | mask);
        case BitChange::kReset:
            return static_cast<std::uint16_t>(word & ~mask);
        case BitChange::kInvert:
            return static_cast<std::uint16_t>(word ^ mask);
    }
    return word;
}

// Read one word, change bit (bit AND 15), write it back: two requests, so a change the
// controller makes to the word in between is lost.
ResultCode changeWordBit(int ch, std::int32_t type, std::int32_t address, std::int32_t bit,
                         BitChange change) {
    std::uint16_t word = 0;
    const ResultCode read = fa3ReadDeviceBlock(ch, type, address, 1, &word, nullptr);
    if (read != RESULT_OK) return read;
    word = changed(word, bit & 0x0F, change);
    return fa3WriteDeviceBlock(ch, type, address, 1, &word, nullptr);
}

}  // namespace

ResultCode fa3WriteBit(int ch, bool on, std::int32_t type, std::int32_t address) {
    if (address < 1) return RESULT_BAD_ARGUMENT;
    if (!fa3IsBitDevice(type) || type == kFa3InputType) return RESULT_BAD_DEVICE;
    const Fa3Coding coding = fa3Coding(ch);
    const int length =
        fa3BuildBitWrite(g_state[ch].sendBuffer, kBufferSize, coding, type, address, on);
    int dataOffset = 0;
    return fa3Exchange(ch, coding, Fa3Command::kBitWrite, length, 1, &dataOffset);
}

ResultCode fa3SetBitDevice(int ch, std::int32_t type, std::int32_t address, std::int32_t bit) {
    if (fa3IsBitDevice(type)) return fa3WriteBit(ch, true, type, address);
    return changeWordBit(ch, type, address, bit, BitChange::kSet);
}

ResultCode fa3ResetBitDevice(int ch, std::int32_t type, std::int32_t address, std::int32_t bit) {
    if (fa3IsBitDevice(type)) return fa3WriteBit(ch, false, type, address);
    return changeWordBit(ch, type, address, bit, BitChange::kReset);
}

ResultCode fa3ReverseBitDevice(int ch, std::int32_t type, std::int32_t address, std::int32_t bit) {
    if (!fa3IsBitDevice(type)) return changeWordBit(ch, type, address, bit, BitChange::kInvert);
    if (address < 1) return RESULT_BAD_ARGUMENT;
    // A word of a bit device holds the 16 bits from its address on: the word at the address
    // with its four low bits cleared holds the bit as its bit (address AND 15). Below 16 that
    // word would be at 0, where no device is: the word at 1 holds the bit then.
    std::int32_t base = address & ~0x0F;
    if (base < 1) base = 1;
    std::uint16_t word = 0;
    const ResultCode read = fa3ReadDeviceBlock(ch, type, base, 1, &word, nullptr);
    if (read != RESULT_OK) return read;
    const bool wasOn = (word >> (address - base)) & 1;
    return fa3WriteBit(ch, !wasOn, type, address);
}
