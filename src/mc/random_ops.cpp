// Random read and random write: one word at each device of a list of scattered devices.
#include "core/random_runs.h"
#include "mc/mc.h"

namespace {

constexpr std::uint16_t kRandomRead = 0x0403;
constexpr std::uint16_t kRandomWrite = 0x1402;
constexpr std::uint16_t kRandomWrite1E = 0x05;
constexpr std::uint16_t kWordUnits = 0x0000;

// Checks one record as its request is built: its type, then its number's sign, then
// whether the number fits the device field. A negative number would otherwise be sent as
// device 0xFFFFFF or a huge 1E number.
ResultCode checkRecord(McCoding coding, const PlcDeviceEntry& r) {
    if (!mcValidType(r.deviceType)) return RESULT_BAD_DEVICE;
    if (coding.frame == McFrame::k1E && !mcHas1ECode(r.deviceType)) return RESULT_BAD_DEVICE;
    if (r.address < 0) return RESULT_BAD_ARGUMENT;
    if (!mcDeviceNumberFits(coding, r.deviceType, static_cast<std::uint32_t>(r.address))) {
        return RESULT_BAD_ARGUMENT;
    }
    return RESULT_OK;
}

// The device field of one record, once checkRecord accepts it.
ResultCode putRecord(FrameWriter& w, McCoding coding, const PlcDeviceEntry& r) {
    const ResultCode checked = checkRecord(coding, r);
    if (checked != RESULT_OK) return checked;
    mcPutDeviceField(w, coding, r.deviceType, static_cast<std::uint32_t>(r.address));
    return RESULT_OK;
}

// Word-access and double-word-access point counts of 3E/4E random requests.
void putRandomCounts(FrameWriter& w, McCoding coding, int words) {
    if (coding.ascii) {
        w.putHex(static_cast<std::uint32_t>(words), 2);
        w.putText("00");
    } else {
        w.putByte(static_cast<std::uint8_t>(words));
        w.putByte(0);
    }
}

// 1E has no random read: runs of neighbouring records of one type are read as blocks, a
// word of a bit device holding 16 devices.
std::int32_t runStep(std::int32_t type) {
    return mcIsBitDevice(static_cast<std::uint32_t>(type)) ? 16 : 1;
}

ResultCode checkRunHead1E(int, const PlcDeviceEntry& head) {
    return mcValidType(head.deviceType) && mcHas1ECode(head.deviceType) ? RESULT_OK
                                                                        : RESULT_BAD_DEVICE;
}

constexpr RandomRunRules kRuns1E{
    .read = mcReadDeviceBlock, .step = runStep, .checkHead = checkRunHead1E};

}  // namespace

ResultCode mcReadDeviceRandom(int ch, const PlcDeviceEntry* list, std::int32_t count,
                              std::uint16_t* values, std::int32_t* done) {
    if (done != nullptr) *done = 0;
    if (list == nullptr || values == nullptr || count < 1) return RESULT_BAD_ARGUMENT;
    const McCoding coding = mcCoding(ch);
    if (coding.frame == McFrame::k1E)
        return readRandomAsRuns(ch, kRuns1E, list, count, values, done);

    const int limit =
        mcPointsPerRequest(McOperation::kRandomRead, coding.frame, g_mc[ch].AccessStnType, false);
    if (limit < 1) return RESULT_BAD_STATION_TYPE;
    const auto records = [&](FrameWriter& w, std::int32_t first, int words) {
        putRandomCounts(w, coding, words);
        for (int k = 0; k < words; ++k) {
            const ResultCode checked = putRecord(w, coding, list[first + k]);
            if (checked != RESULT_OK) return checked;
        }
        return RESULT_OK;
    };
    return mcSplitTransfer(ch, kRandomRead, kWordUnits, count, limit, records, mcDataWord, values,
                           done);
}

ResultCode mcWriteDeviceRandom(int ch, const PlcDeviceEntry* list, std::int32_t count,
                               const std::uint16_t* values, std::int32_t* done) {
    if (done != nullptr) *done = 0;
    if (list == nullptr || values == nullptr || count < 1) return RESULT_BAD_ARGUMENT;
    const McCoding coding = mcCoding(ch);
    const bool is1E = coding.frame == McFrame::k1E;
    const int limit =
        mcPointsPerRequest(McOperation::kRandomWrite, coding.frame, g_mc[ch].AccessStnType, false);
    if (limit < 1) return RESULT_BAD_STATION_TYPE;
    const auto recordsAndWords = [&](FrameWriter& w, std::int32_t first, int words) {
        if (is1E) {
            mcPutPointCount(w, coding, words);
        } else {
            putRandomCounts(w, coding, words);
        }
        for (int k = 0; k < words; ++k) {
            const ResultCode checked = putRecord(w, coding, list[first + k]);
            if (checked != RESULT_OK) return checked;
            mcPutDataWord(w, coding, values[first + k]);
        }
        return RESULT_OK;
    };
    return mcSplitTransfer(ch, is1E ? kRandomWrite1E : kRandomWrite, kWordUnits, count, limit,
                           recordsAndWords, nullptr, nullptr, done);
}
