// Random read and random write: one word at each device of a list of scattered devices.
#include "mc/operations.h"

namespace {

// Checks one record as its request is built: its type, then its number's sign, then
// whether the number fits the device field. A negative number would otherwise be sent as
// device 0xFFFFFF or a huge 1E number.
ResultCode putRecord(FrameWriter& w, const McDriver& d, McCoding coding, const PlcDeviceEntry& r) {
    const McDevice* dev = mcFieldDevice(*d.devices, mcFieldStyle(coding), r.deviceType);
    if (dev == nullptr) return RESULT_BAD_DEVICE;
    if (r.address < 0) return RESULT_BAD_ARGUMENT;
    const std::int64_t number = std::int64_t{r.address} + dev->offset;
    const ResultCode fits = mcCheckField(coding, *dev, number, 1);
    if (fits != RESULT_OK) return fits;
    mcWriteDeviceField(w, coding, *dev, static_cast<std::uint32_t>(number));
    return RESULT_OK;
}

}  // namespace

ResultCode mcRandomRead(const McDriver& d, BlockReadFn read, std::int32_t (*step)(std::int32_t),
                        RecordCheck head, int ch, const PlcDeviceEntry* list, std::int32_t count,
                        std::uint16_t* values, std::int32_t* done) {
    if (done != nullptr) *done = 0;
    if (list == nullptr || values == nullptr || count < 1) return RESULT_BAD_ARGUMENT;
    McCoding coding{};
    const ResultCode known = mcChannelCoding(d, ch, &coding);
    if (known != RESULT_OK) return known;
    const McFieldStyle style = mcFieldStyle(coding);
    if (style != McFieldStyle::k3E) {
        // 1E and 1C have no random read: runs of neighbouring records of one type are read
        // as blocks.
        const RandomRunRules runs{.read = read, .step = step, .checkHead = head};
        return readRandomAsRuns(ch, runs, list, count, values, done);
    }

    const int limit = d.limits(McOperation::kRandomRead, coding, g_mc[ch].AccessStnType, false);
    if (limit < 1) return RESULT_BAD_STATION_TYPE;
    const auto records = [&](FrameWriter& w, std::int32_t first, int words) {
        mcPutRandomCount(w, coding, words);
        for (int k = 0; k < words; ++k) {
            const ResultCode checked = putRecord(w, d, coding, list[first + k]);
            if (checked != RESULT_OK) return checked;
        }
        return RESULT_OK;
    };
    return mcSplitTransfer(*d.link, ch, coding, McCommand::kRandomRead, count, limit, records,
                           mcDataWords, values, done);
}

ResultCode mcRunHeadDevice(const McDriver& d, int ch, const PlcDeviceEntry& head) {
    McCoding coding{};
    const ResultCode known = mcChannelCoding(d, ch, &coding);
    if (known != RESULT_OK) return known;
    return mcFieldDevice(*d.devices, mcFieldStyle(coding), head.deviceType) != nullptr
               ? RESULT_OK
               : RESULT_BAD_DEVICE;
}

ResultCode mcRandomWrite(const McDriver& d, int ch, const PlcDeviceEntry* list, std::int32_t count,
                         const std::uint16_t* values, std::int32_t* done) {
    if (done != nullptr) *done = 0;
    if (list == nullptr || values == nullptr || count < 1) return RESULT_BAD_ARGUMENT;
    McCoding coding{};
    const ResultCode known = mcChannelCoding(d, ch, &coding);
    if (known != RESULT_OK) return known;
    const int limit = d.limits(McOperation::kRandomWrite, coding, g_mc[ch].AccessStnType, false);
    if (limit < 1) return RESULT_BAD_STATION_TYPE;
    const auto recordsAndWords = [&](FrameWriter& w, std::int32_t first, int words) {
        mcPutRandomCount(w, coding, words);
        for (int k = 0; k < words; ++k) {
            const ResultCode checked = putRecord(w, d, coding, list[first + k]);
            if (checked != RESULT_OK) return checked;
            mcPutDataWord(w, coding, values[first + k]);
        }
        return RESULT_OK;
    };
    return mcSplitTransfer(*d.link, ch, coding, McCommand::kRandomWrite, count, limit,
                           recordsAndWords, nullptr, nullptr, done);
}
