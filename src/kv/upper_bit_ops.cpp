// Setting, resetting and inverting one bit: relays through a one-bit write of the relay,
// words through a read, a change and a write back.
#include "core/bit_ops.h"
#include "kv/upper_link.h"

namespace {

// The bit write as the core's bit reverse calls it; upper-link bit writes carry no bit
// number.
ResultCode writeRelay(int ch, bool on, std::int32_t type, std::int32_t number, std::int32_t) {
    return kvWriteBit(ch, type, on, number);
}

// The device of a bit operation, refused before anything is sent: a negative number, a
// type outside the table, a number that names no relay, a timer or counter contact, or a
// word that cannot be written back.
ResultCode bitTarget(std::int32_t type, std::int32_t number, const KvDevice** device) {
    if (number < 0) return RESULT_BAD_ARGUMENT;
    *device = kvDevice(type);
    if (*device == nullptr || !kvNumberNamesDevice(**device, number)) return RESULT_BAD_DEVICE;
    if ((*device)->bits == KvBitKind::Refused || !(*device)->writable) return RESULT_BAD_DEVICE;
    return RESULT_OK;
}

ResultCode changeBitOf(int ch, std::int32_t type, std::int32_t number, std::int32_t bit,
                       BitChange change) {
    const KvDevice* device = nullptr;
    const ResultCode checked = bitTarget(type, number, &device);
    if (checked != RESULT_OK) return checked;
    if (device->bits == KvBitKind::Word) {
        return changeBitInWord(ch, kvReadDeviceBlock, kvWriteDeviceBlock, type, number, bit,
                               change);
    }
    if (change != BitChange::Invert) return kvWriteBit(ch, type, change == BitChange::Set, number);
    // A relay's state is its bit in the word of its own channel.
    const KvRelayBit at = kvRelayBit(*device, number);
    const BitSource source{.readType = type, .readAddress = at.channelNumber, .readBit = at.bit};
    return reverseBitDevice(ch, kvReadDeviceBlock, writeRelay, source, type, number, bit);
}

}  // namespace

ResultCode kvWriteBit(int ch, std::int32_t type, bool on, std::int32_t number) {
    if (number < 0) return RESULT_BAD_ARGUMENT;
    const KvDevice* device = kvDevice(type);
    if (device == nullptr || device->bits != KvBitKind::Relay) return RESULT_BAD_DEVICE;
    if (!kvNumberNamesDevice(*device, number)) return RESULT_BAD_DEVICE;
    FrameWriter w = kvRequestWriter(ch);
    kvPutWriteBit(w, *device, number, on);
    return kvExchange(ch, w, KvReply::Ok, nullptr);
}

ResultCode kvSetBitDevice(int ch, std::int32_t type, std::int32_t number, std::int32_t bit) {
    return changeBitOf(ch, type, number, bit, BitChange::Set);
}

ResultCode kvResetBitDevice(int ch, std::int32_t type, std::int32_t number, std::int32_t bit) {
    return changeBitOf(ch, type, number, bit, BitChange::Reset);
}

ResultCode kvReverseBitDevice(int ch, std::int32_t type, std::int32_t number, std::int32_t bit) {
    return changeBitOf(ch, type, number, bit, BitChange::Invert);
}
