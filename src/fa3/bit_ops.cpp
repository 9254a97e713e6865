// Single bits: the bit write of bit devices, and set, reset and reverse over bit devices
// (types 0 to 7) and over a bit of a word device.
#include "core/bit_ops.h"

#include "fa3/fa3.h"

namespace {

// The bit write as the core's reverse calls it; the bit number is not part of the request.
ResultCode writeBit(int ch, bool on, std::int32_t type, std::int32_t address, std::int32_t) {
    return fa3WriteBit(ch, on, type, address);
}

// Read one word, change bit (bit AND 15), write it back. A type that is not valid ends with
// the read's RESULT_BAD_DEVICE.
ResultCode changeWordBit(int ch, std::int32_t type, std::int32_t address, std::int32_t bit,
                         BitChange change) {
    return changeBitInWord(ch, fa3ReadDeviceBlock, fa3WriteDeviceBlock, type, address, bit, change);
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
    return changeWordBit(ch, type, address, bit, BitChange::Set);
}

ResultCode fa3ResetBitDevice(int ch, std::int32_t type, std::int32_t address, std::int32_t bit) {
    if (fa3IsBitDevice(type)) return fa3WriteBit(ch, false, type, address);
    return changeWordBit(ch, type, address, bit, BitChange::Reset);
}

ResultCode fa3ReverseBitDevice(int ch, std::int32_t type, std::int32_t address, std::int32_t bit) {
    if (!fa3IsBitDevice(type)) return changeWordBit(ch, type, address, bit, BitChange::Invert);
    if (address < 1) return RESULT_BAD_ARGUMENT;
    // A word of a bit device holds the 16 bits from its address on: the word at the address
    // with its four low bits cleared holds the bit as its bit (address AND 15). Below 16 that
    // word would be at 0, where no device is: the word at 1 holds the bit then. Inputs (X)
    // are read, and their write is refused.
    std::int32_t base = address & ~0x0F;
    if (base < 1) base = 1;
    return reverseBitDevice(ch, fa3ReadDeviceBlock, writeBit, BitSource{type, base, address - base},
                            type, address, bit);
}
