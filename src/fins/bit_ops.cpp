// Setting, resetting and inverting one bit of a bit device.
#include "fins/areas.h"
#include "fins/frame.h"
#include "fins/operations.h"

namespace {

constexpr std::uint8_t kBitNumberMask = 0x0F;

// The two bit types that share one area code and differ only by bit 15 of the address;
// the single-bit write does not serve them.
constexpr std::int32_t kUnwritableBitTypes[] = {4, 5};

}  // namespace

bool finsBitWriteServes(std::int32_t type) {
    const FinsArea area = finsArea(type);
    if (!area.valid || !area.isBit) return false;
    for (std::int32_t refused : kUnwritableBitTypes) {
        if (type == refused) return false;
    }
    return true;
}

ResultCode finsWriteBitOver(const FinsLink& link, int ch, std::uint8_t value, std::int32_t type,
                            std::int32_t address, std::int32_t bit) {
    if (address < 0) return RESULT_BAD_ARGUMENT;
    if (!finsBitWriteServes(type)) return RESULT_BAD_DEVICE;
    const FinsArea area = finsArea(type);

    const int header = link.begin(ch, FINS_MEMORY_AREA_WRITE);
    FrameWriter w = finsFrameWriter(ch, header);
    finsPutBlockParams(w, *link.coding, area.code,
                       finsAddressField(area, static_cast<std::uint32_t>(address)),
                       static_cast<std::uint8_t>(bit & kBitNumberMask), 1);
    link.coding->put(w, value, 1);
    Answer answer{};
    return link.request(ch, w, 0, answer);
}

ResultCode finsReverseBit(int ch, BlockReadFn read, BitWriteFn write, std::int32_t type,
                          std::int32_t address, std::int32_t bit) {
    // Refuse up front what the closing bit write would refuse, so that a refused device
    // sends nothing at all.
    if (address < 0) return RESULT_BAD_ARGUMENT;
    if (!finsBitWriteServes(type)) return RESULT_BAD_DEVICE;

    // The word twin of the bit type holds the bit; read it, then write the inverse. The
    // controller may change the bit between the two requests.
    const BitSource source{
        .readType = type + kFinsWordTwinOffset, .readAddress = address, .readBit = bit};
    return reverseBitDevice(ch, read, write, source, type, address, bit);
}
