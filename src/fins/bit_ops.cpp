// Setting, resetting and inverting one bit of a bit device.
#include "core/bit_ops.h"

#include "fins/areas.h"
#include "fins/ethernet.h"
#include "fins/frame.h"

namespace {

constexpr std::uint8_t kBitNumberMask = 0x0F;

// The two bit types that share one area code and differ only by bit 15 of the address;
// the single-bit write does not serve them.
constexpr std::int32_t kUnwritableBitTypes[] = {4, 5};

bool bitWriteServes(std::int32_t type) {
    const FinsArea area = finsArea(type);
    if (!area.valid || !area.isBit) return false;
    for (std::int32_t refused : kUnwritableBitTypes) {
        if (type == refused) return false;
    }
    return true;
}

// The single-bit write as the core's bit reverse calls it.
ResultCode writeBitDevice(int ch, bool on, std::int32_t type, std::int32_t address,
                          std::int32_t bit) {
    return finsWriteBit(ch, on ? 1 : 0, type, address, bit);
}

}  // namespace

ResultCode finsWriteBit(int ch, std::uint8_t value, std::int32_t type, std::int32_t address,
                        std::int32_t bit) {
    if (address < 0) return RESULT_BAD_ARGUMENT;
    if (!bitWriteServes(type)) return RESULT_BAD_DEVICE;
    const FinsArea area = finsArea(type);

    const int header = finsBeginFrame(ch, FINS_MEMORY_AREA_WRITE);
    std::uint8_t* params = g_state[ch].sendBuffer + header;
    const int n = finsPutBlockParams(params, area.code,
                                     finsAddressField(area, static_cast<std::uint32_t>(address)),
                                     static_cast<std::uint8_t>(bit & kBitNumberMask), 1);
    params[n] = value;
    Answer answer{};
    return finsRequest(ch, header + n + 1, header + kFinsEndCodeSize, header + kFinsEndCodeSize, 0,
                       answer);
}

ResultCode finsSetBitDevice(int ch, std::int32_t type, std::int32_t address, std::int32_t bit) {
    return finsWriteBit(ch, 1, type, address, bit);
}

ResultCode finsResetBitDevice(int ch, std::int32_t type, std::int32_t address, std::int32_t bit) {
    return finsWriteBit(ch, 0, type, address, bit);
}

ResultCode finsReverseBitDevice(int ch, std::int32_t type, std::int32_t address, std::int32_t bit) {
    // Refuse up front what the closing bit write would refuse, so that a refused device
    // sends nothing at all.
    if (address < 0) return RESULT_BAD_ARGUMENT;
    if (!bitWriteServes(type)) return RESULT_BAD_DEVICE;

    // The word twin of the bit type holds the bit; read it, then write the inverse. The
    // controller may change the bit between the two requests.
    const BitSource source{
        .readType = type + kFinsWordTwinOffset, .readAddress = address, .readBit = bit};
    return reverseBitDevice(ch, finsReadDeviceBlock, writeBitDevice, source, type, address, bit);
}
