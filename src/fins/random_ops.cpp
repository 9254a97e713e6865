// Reading and writing scattered devices from a device list: the multiple read, and (in
// FinsCarrier) one one-word block write per record.
#include <algorithm>

#include "fins/areas.h"
#include "fins/frame.h"
#include "fins/operations.h"
#include "fins/response.h"

namespace {

// Answer bytes per record: the echoed area code and the element.
constexpr int kBitRecordAnswer = 1 + 1;
constexpr int kWordRecordAnswer = 1 + 2;

}  // namespace

ResultCode finsCheckWordRecord(int, const PlcDeviceEntry& record) {
    const FinsArea area = finsArea(record.deviceType);
    return area.valid && !area.isBit ? RESULT_OK : RESULT_BAD_DEVICE;
}

ResultCode finsReadRandom(const FinsLink& link, int ch, const PlcDeviceEntry* list,
                          std::int32_t count, std::uint16_t* values, std::int32_t* done) {
    if (done != nullptr) *done = 0;
    if (list == nullptr || values == nullptr || count < 1) return RESULT_BAD_ARGUMENT;

    const FinsCoding& coding = *link.coding;
    const int header = link.begin(ch, FINS_MULTIPLE_MEMORY_AREA_READ);
    std::int32_t stored = 0;
    while (stored < count) {
        const std::int32_t n = std::min(count - stored, link.limits->multipleRecords);
        FrameWriter w = finsFrameWriter(ch, header);
        int expected = 0;
        for (std::int32_t i = 0; i < n; ++i) {
            const PlcDeviceEntry& record = list[stored + i];
            const FinsArea area = finsArea(record.deviceType);
            if (!area.valid) return RESULT_BAD_DEVICE;
            if (record.address < 0) return RESULT_BAD_ARGUMENT;
            const auto bit = static_cast<std::uint8_t>(area.isBit ? record.bitNumber & 0xFF : 0);
            finsPutRecordParams(w, coding, area.code,
                                finsAddressField(area, static_cast<std::uint32_t>(record.address)),
                                bit);
            expected += (area.isBit ? kBitRecordAnswer : kWordRecordAnswer) * coding.unit;
        }
        Answer answer{};
        ResultCode rc = link.request(ch, w, expected, answer);
        if (rc != RESULT_OK) return rc;
        // Each element is sized by the area code the controller echoes before it.
        rc = finsWalkMultipleRead(coding, g_state[ch].receiveBuffer + answer.dataOffset,
                                  answer.dataLength, n, values + stored);
        if (rc != RESULT_OK) return rc;
        stored += n;
        if (done != nullptr) *done = stored;
    }
    return RESULT_OK;
}
