// Setting, resetting and inverting one bit: bit devices through a bit-unit write, words
// through a read, a change and a write back.
#include "mc/operations.h"

namespace {
constexpr std::uint8_t kBinaryOn = 0x10;
constexpr std::uint8_t kBinaryOff = 0x00;
}  // namespace

ResultCode mcBitWrite(const McDriver& d, int ch, bool on, std::int32_t type, std::int32_t number) {
    if (number < 0) return RESULT_BAD_ARGUMENT;
    const McDevice* any = mcSetDevice(*d.devices, type);
    if (any == nullptr || !any->bitWritable) return RESULT_BAD_DEVICE;
    McCoding coding{};
    const ResultCode known = mcChannelCoding(d, ch, &coding);
    if (known != RESULT_OK) return known;
    const McDevice* dev = mcFieldDevice(*d.devices, mcFieldStyle(coding), type);
    if (dev == nullptr) return RESULT_BAD_DEVICE;
    const std::int64_t field = std::int64_t{number} + dev->offset;
    const ResultCode fits = mcCheckField(coding, *dev, field, 1);
    if (fits != RESULT_OK) return fits;

    const McLink& link = *d.link;
    int lengthOffset = 0;
    const int header = link.begin(ch, coding, McCommand::kBitWrite, &lengthOffset);
    FrameWriter w = mcWriterAt(ch, header);
    mcWriteDeviceField(w, coding, *dev, static_cast<std::uint32_t>(field));
    mcPutPointCount(w, coding, 1);
    if (!coding.ascii) {
        w.putByte(on ? kBinaryOn : kBinaryOff);
    } else if (coding.frame == McFrame::k1E) {
        w.putText(on ? "10" : "00");
    } else {
        w.putText(on ? "1" : "0");
    }
    const int length = link.finish(ch, coding, lengthOffset, w.pos);
    if (w.overflow || length < 0) return RESULT_BAD_ARGUMENT;
    int offset = 0;
    return link.exchange(ch, coding, length, 0, &offset, true);
}

ResultCode mcChangeBit(const McDriver& d, const McBitEntries& e, int ch, BitChange change,
                       std::int32_t type, std::int32_t number, std::int32_t bit) {
    const McDevice* dev = mcSetDevice(*d.devices, type);
    if (dev == nullptr || !dev->bit) {
        return changeBitInWord(ch, e.read, e.write, type, number, bit, change);
    }
    if (change != BitChange::Invert)
        return e.writeBit(ch, change == BitChange::Set, type, number, bit);
    // The device's state is bit (number AND 15) of the word of 16 devices that holds it.
    const BitSource source{.readType = type, .readAddress = number & ~15, .readBit = number & 15};
    return reverseBitDevice(ch, e.read, e.writeBit, source, type, number, bit);
}
