// Random read and random write: one word at each device of a list of scattered devices.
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

// Word-access and double-word-access point counts of 3E/4E random requests.
void putRandomCounts(McWriter& w, McCoding coding, int words) {
    if (coding.ascii) {
        w.putHex(static_cast<std::uint32_t>(words), 2);
        w.putText("00");
    } else {
        w.putByte(static_cast<std::uint8_t>(words));
        w.putByte(0);
    }
}

// 1E has no random read: runs of neighbouring records of one type are read as blocks.
ResultCode readRandom1E(int ch, const PlcDeviceEntry* list, std::int32_t count,
                        std::uint16_t* values, std::int32_t* done) {
    std::int32_t first = 0;
    while (first < count) {
        const PlcDeviceEntry& head = list[first];
        if (!mcValidType(head.deviceType) || !mcHas1ECode(head.deviceType)) {
            return RESULT_BAD_DEVICE;
        }
        const std::int64_t step =
            mcIsBitDevice(static_cast<std::uint32_t>(head.deviceType)) ? 16 : 1;
        std::int32_t end = first + 1;
        while (end < count && list[end].deviceType == list[end - 1].deviceType &&
               static_cast<std::int64_t>(list[end].address) ==
                   static_cast<std::int64_t>(list[end - 1].address) + step) {
            ++end;
        }
        const ResultCode r = mcReadDeviceBlock(ch, head.deviceType, head.address, end - first,
                                               values + first, nullptr);
        if (r != RESULT_OK) return r;
        first = end;
        if (done != nullptr) *done = first;
    }
    return RESULT_OK;
}

}  // namespace

ResultCode mcReadDeviceRandom(int ch, const PlcDeviceEntry* list, std::int32_t count,
                              std::uint16_t* values, std::int32_t* done) {
    if (done != nullptr) *done = 0;
    if (list == nullptr || values == nullptr || count < 1) return RESULT_BAD_ARGUMENT;
    const McCoding coding = mcCoding(ch);
    if (coding.frame == McFrame::k1E) return readRandom1E(ch, list, count, values, done);

    const int limit =
        mcPointsPerRequest(McOperation::kRandomRead, coding.frame, g_mc[ch].AccessStnType, false);
    if (limit < 1) return RESULT_BAD_STATION_TYPE;
    int lengthOffset = 0;
    const int header = mcBuildHeader(ch, kRandomRead, kWordUnits, 0, &lengthOffset);
    std::int32_t stored = 0;
    while (stored < count) {
        const int m = count - stored < limit ? count - stored : limit;
        McWriter w = mcWriterAt(ch, header);
        putRandomCounts(w, coding, m);
        for (int k = 0; k < m; ++k) {
            const PlcDeviceEntry& r = list[stored + k];
            const ResultCode checked = checkRecord(coding, r);
            if (checked != RESULT_OK) return checked;
            mcPutDeviceField(w, coding, r.deviceType, static_cast<std::uint32_t>(r.address));
        }
        if (w.overflow) return RESULT_BAD_ARGUMENT;
        mcSetRequestLength(g_state[ch].sendBuffer, coding, lengthOffset, w.pos);

        const int size = mcWordDataSize(coding, 1);
        int offset = 0;
        const ResultCode r = mcExchange(ch, w.pos, m * size, &offset);
        if (r != RESULT_OK) return r;
        const std::uint8_t* data = g_state[ch].receiveBuffer + offset;
        for (int k = 0; k < m; ++k) values[stored + k] = mcDataWord(coding, data + k * size);
        stored += m;
        if (done != nullptr) *done = stored;
    }
    return RESULT_OK;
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
    int lengthOffset = 0;
    const int header =
        mcBuildHeader(ch, is1E ? kRandomWrite1E : kRandomWrite, kWordUnits, 0, &lengthOffset);
    std::int32_t written = 0;
    while (written < count) {
        const int m = count - written < limit ? count - written : limit;
        McWriter w = mcWriterAt(ch, header);
        if (is1E) {
            mcPutPointCount(w, coding, m);
        } else {
            putRandomCounts(w, coding, m);
        }
        for (int k = 0; k < m; ++k) {
            const PlcDeviceEntry& r = list[written + k];
            const ResultCode checked = checkRecord(coding, r);
            if (checked != RESULT_OK) return checked;
            mcPutDeviceField(w, coding, r.deviceType, static_cast<std::uint32_t>(r.address));
            mcPutDataWord(w, coding, values[written + k]);
        }
        if (w.overflow) return RESULT_BAD_ARGUMENT;
        mcSetRequestLength(g_state[ch].sendBuffer, coding, lengthOffset, w.pos);

        int offset = 0;
        const ResultCode r = mcExchange(ch, w.pos, 0, &offset);
        if (r != RESULT_OK) return r;
        written += m;
        if (done != nullptr) *done = written;
    }
    return RESULT_OK;
}
