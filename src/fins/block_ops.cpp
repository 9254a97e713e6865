// Block read and block write of bit or word devices, split into requests of at most the
// per-request limit.
#include <algorithm>

#include "fins/areas.h"
#include "fins/ethernet.h"
#include "fins/frame.h"
#include "fins/limits.h"

namespace {

// The word address of the request after one of `points` points.
std::uint32_t nextAddress(const FinsArea& area, std::uint32_t address, std::int32_t points) {
    return address + static_cast<std::uint32_t>(area.isBit ? points / kFinsBitsPerWord : points);
}

}  // namespace

ResultCode finsReadDeviceBlock(int ch, std::int32_t type, std::int32_t address, std::int32_t count,
                               std::uint16_t* values, std::int32_t* done) {
    if (done != nullptr) *done = 0;
    if (values == nullptr || address < 0 || count < 1) return RESULT_BAD_ARGUMENT;
    const FinsArea area = finsArea(type);
    if (!area.valid) return RESULT_BAD_DEVICE;

    const int header = finsBeginFrame(ch, FINS_MEMORY_AREA_READ);
    std::uint8_t* params = g_state[ch].sendBuffer + header;
    const std::int32_t limit =
        area.isBit ? kFinsEthernetLimits.readBits : kFinsEthernetLimits.readWords;
    auto next = static_cast<std::uint32_t>(address);
    std::int32_t stored = 0;
    while (stored < count) {
        const std::int32_t n = std::min(count - stored, limit);
        finsPutBlockParams(params, area.code, finsAddressField(area, next), 0,
                           static_cast<std::uint16_t>(n));
        const int expected = area.isBit ? n : 2 * n;
        FinsAnswer answer{};
        const ResultCode rc =
            finsRequest(ch, header + kFinsBlockParamSize, header + kFinsEndCodeSize + expected,
                        header + kFinsEndCodeSize, expected, answer);
        if (rc != RESULT_OK) return rc;

        const std::uint8_t* data = g_state[ch].receiveBuffer + answer.dataOffset;
        for (std::int32_t i = 0; i < n; ++i) {
            values[stored + i] = area.isBit ? static_cast<std::uint16_t>(data[i] != 0 ? 1 : 0)
                                            : finsGet16(data + 2 * i);
        }
        next = nextAddress(area, next, n);
        stored += n;
        if (done != nullptr) *done = stored;
    }
    return RESULT_OK;
}

ResultCode finsWriteDeviceBlock(int ch, std::int32_t type, std::int32_t address, std::int32_t count,
                                const std::uint16_t* values, std::int32_t* done) {
    if (done != nullptr) *done = 0;
    if (values == nullptr || address < 0 || count < 1) return RESULT_BAD_ARGUMENT;
    const FinsArea area = finsArea(type);
    if (!area.valid) return RESULT_BAD_DEVICE;

    const int header = finsBeginFrame(ch, FINS_MEMORY_AREA_WRITE);
    std::uint8_t* params = g_state[ch].sendBuffer + header;
    const std::int32_t limit =
        area.isBit ? kFinsEthernetLimits.writeBits : kFinsEthernetLimits.writeWords;
    auto next = static_cast<std::uint32_t>(address);
    std::int32_t written = 0;
    while (written < count) {
        const std::int32_t n = std::min(count - written, limit);
        std::uint8_t* data =
            params + finsPutBlockParams(params, area.code, finsAddressField(area, next), 0,
                                        static_cast<std::uint16_t>(n));
        for (std::int32_t i = 0; i < n; ++i) {
            const std::uint16_t v = values[written + i];
            if (area.isBit) {
                data[i] = v != 0 ? 1 : 0;
            } else {
                finsPut16(data + 2 * i, v);
            }
        }
        const int dataSize = area.isBit ? n : 2 * n;
        FinsAnswer answer{};
        const ResultCode rc =
            finsRequest(ch, header + kFinsBlockParamSize + dataSize, header + kFinsEndCodeSize,
                        header + kFinsEndCodeSize, 0, answer);
        if (rc != RESULT_OK) return rc;
        next = nextAddress(area, next, n);
        written += n;
        if (done != nullptr) *done = written;
    }
    return RESULT_OK;
}
