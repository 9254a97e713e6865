// Setting, resetting and inverting one bit: bit devices through a bit-unit write, words
// through a read, a change and a write back.
#include "core/bit_ops.h"

#include "mc/mc.h"

namespace {

constexpr std::uint16_t kBitWrite1E = 0x02;
constexpr std::uint16_t kBitWrite = 0x1401;
constexpr std::uint16_t kBitUnits = 0x0001;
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

// The bit write as the core's bit reverse calls it; MC bit writes carry no bit number.
ResultCode writeBitDevice(int ch, bool on, std::int32_t type, std::int32_t number, std::int32_t) {
    return mcWriteBit(ch, on, type, number);
}

}  // namespace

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
    FrameWriter w = mcWriterAt(ch, header);
    mcPutDeviceField(w, coding, type, field);
    mcPutPointCount(w, coding, 1);
    if (!coding.ascii) {
        w.putByte(on ? kBinaryOn : kBinaryOff);
    } else if (is1E) {
        w.putText(on ? "10" : "00");
    } else {
        w.putText(on ? "1" : "0");
    }
    mcSetRequestLength(g_state[ch].sendBuffer, coding, lengthOffset, w.pos);
    int offset = 0;
    return mcExchange(ch, w.pos, 0, &offset);
}

ResultCode mcSetBitDevice(int ch, std::int32_t type, std::int32_t number, std::int32_t bit) {
    if (mcIsBitDevice(static_cast<std::uint32_t>(type))) return mcWriteBit(ch, true, type, number);
    return changeBitInWord(ch, mcReadDeviceBlock, mcWriteDeviceBlock, type, number, bit,
                           BitChange::Set);
}

ResultCode mcResetBitDevice(int ch, std::int32_t type, std::int32_t number, std::int32_t bit) {
    if (mcIsBitDevice(static_cast<std::uint32_t>(type))) {
        return mcWriteBit(ch, false, type, number);
    }
    return changeBitInWord(ch, mcReadDeviceBlock, mcWriteDeviceBlock, type, number, bit,
                           BitChange::Reset);
}

ResultCode mcReverseBitDevice(int ch, std::int32_t type, std::int32_t number, std::int32_t bit) {
    if (!mcIsBitDevice(static_cast<std::uint32_t>(type))) {
        return changeBitInWord(ch, mcReadDeviceBlock, mcWriteDeviceBlock, type, number, bit,
                               BitChange::Invert);
    }
    // The device's state is bit (number AND 15) of the word of 16 devices that holds it.
    const BitSource source{.readType = type, .readAddress = number & ~15, .readBit = number & 15};
    return reverseBitDevice(ch, mcReadDeviceBlock, writeBitDevice, source, type, number, bit);
}
