// Setting, resetting and inverting one bit: bit devices through a bit-unit write, words
// through a read, a change and a write back.
#include "mc/mc.h"

namespace {

constexpr std::uint16_t kBitWrite1E = 0x02;
constexpr std::uint16_t kBitWrite = 0x1401;
constexpr std::uint16_t kBitUnits = 0x0001;
// In binary the single point occupies the high four bits of its data byte, hence 0x10 and not
// 0x01.
constexpr std::uint8_t kBinaryOn = 0x10;
constexpr std::uint8_t kBinaryOff = 0x00;

// Bit devices a bit-unit write may address; timer and counter contacts and coils are not
// among them.
constexpr std::int32_t kBitWritableTypes[] = {0, 2, 3, 4, 5, 6, 7, 8, 20, 22, 23, 24};

bool bitWritable(std::int32_t type) {
    for (const std::int32_t t : kBitWritableTypes) {
        if (t == type) return true;
    }
    return false;
}

enum class BitChange { kSet, kReset, kInvert };

// Only the low four bits of `bit` count, so 17 selects bit 1 and mask 0x0002. Inversion leaves the
// switch and is done by the final return, which gives every path a result.
std::uint16_t changed(std::uint16_t word, std::int32_t bit, BitChange change) {
    const auto mask = static_cast<std::uint16_t>(1u << (static_cast<std::uint32_t>(bit) & 15));
    switch (change) {
        case BitChange::kSet:
            return static_cast<std::uint16_t>(word | mask);
        case BitChange::kReset:
            return static_cast<std::uint16_t>(word & ~mask);
        case BitChange::kInvert:
            break;
    }
    return static_cast<std::uint16_t>(word ^ mask);
}

// Read one word, change one bit of it, write it back: two separate exchanges.
ResultCode changeWordBit(int ch, std::int32_t type, std::int32_t number, std::int32_t bit,
                         BitChange change) {
    std::uint16_t word = 0;
    const ResultCode r = mcReadDeviceBlock(ch, type, number, 1, &word, nullptr);
    // Going on after a failed read would write back a word built from the initial 0 and clear the
    // other fifteen bits.
    if (r != RESULT_OK) return r;
    word = changed(word, bit, change);
    return mcWriteDeviceBlock(ch, type, number, 1, &word, nullptr);
}

}  // namespace

// All checks on the device come before the header is built, so a refused call sends nothing. The
// request then consists of header, device field, a point count of 1 and the state, followed by one
// exchange.
ResultCode mcWriteBit(int ch, bool on, std::int32_t type, std::int32_t number) {
    if (number < 0) return RESULT_BAD_ARGUMENT;
    if (!bitWritable(type)) return RESULT_BAD_DEVICE;
    const McCoding coding = mcCoding(ch);
    const bool is1E = coding.frame == McFrame::k1E;
    if (is1E && !mcHas1ECode(type)) return RESULT_BAD_DEVICE;
    const auto field = static_cast<std::uint32_t>(number);
    if (!mcDeviceNumberFits(coding, type, field)) return RESULT_BAD_ARGUMENT;

    int lengthOffset = 0;
    const int header =
        mcBuildHeader(ch, is1E ? kBitWrite1E : kBitWrite, kBitUnits, 0, &lengthOffset);
    McWriter w = mcWriterAt(ch, header);
    mcPutDeviceField(w, coding, type, field);
    mcPutPointCount(w, coding, 1);
    if (!coding.ascii) {
        // The state takes one byte in binary, two characters in 1E ASCII and one character in the
        // other ASCII frames.
        w.putByte(on ? kBinaryOn : kBinaryOff);
    } else if (is1E) {
        w.putText(on ? "10" : "00");
    } else {
        w.putText(on ? "1" : "0");
    }
    // The length can be filled in only now, when the writer's position shows where the request
    // ends; the header builder reported where the field lies.
    mcSetRequestLength(g_state[ch].sendBuffer, coding, lengthOffset, w.pos);
    int offset = 0;
    return mcExchange(ch, w.pos, 0, &offset);
}

// For a bit device `number` alone names the point and `bit` is ignored; for a word device `bit`
// picks the position inside word `number`.
ResultCode mcSetBitDevice(int ch, std::int32_t type, std::int32_t number, std::int32_t bit) {
    // A bit device missing from the writable list is refused by mcWriteBit; it does not fall back
    // to changing a whole word.
    if (mcIsBitDevice(static_cast<std::uint32_t>(type))) return mcWriteBit(ch, true, type, number);
    return changeWordBit(ch, type, number, bit, BitChange::kSet);
}

ResultCode mcResetBitDevice(int ch, std::int32_t type, std::int32_t number, std::int32_t bit) {
    if (mcIsBitDevice(static_cast<std::uint32_t>(type))) {
        return mcWriteBit(ch, false, type, number);
    }
    return changeWordBit(ch, type, number, bit, BitChange::kReset);
}

// Inverting needs the present state, so both kinds of device are read first. A word is written
// back whole, whereas a bit device gets a write of just the one point.
ResultCode mcReverseBitDevice(int ch, std::int32_t type, std::int32_t number, std::int32_t bit) {
    if (!mcIsBitDevice(static_cast<std::uint32_t>(type))) {
        return changeWordBit(ch, type, number, bit, BitChange::kInvert);
    }
    // The device's state is bit (number AND 15) of the word of 16 devices that holds it.
    std::uint16_t word = 0;
    // Rounding down to a multiple of 16 finds the word's first device: number 37 reads the word at
    // 32 and tests bit 5. A negative number stays negative and is refused by the block read.
    const ResultCode r = mcReadDeviceBlock(ch, type, number & ~15, 1, &word, nullptr);
    if (r != RESULT_OK) return r;
    const bool isOn = (word >> (number & 15)) & 1u;
    return mcWriteBit(ch, !isOn, type, number);
}
