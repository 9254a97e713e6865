// Block read and block write: runs of consecutive device words, split into requests no
// larger than the frame and access station type allow.
#include "mc/mc.h"

namespace {

constexpr std::uint16_t kBlockRead1E = 0x01;
constexpr std::uint16_t kBlockWrite1E = 0x03;
constexpr std::uint16_t kBlockRead = 0x0401;
constexpr std::uint16_t kBlockWrite = 0x1401;
constexpr std::uint16_t kWordUnits = 0x0000;

// Checks shared by both directions; on success *limit is the words per request.
ResultCode checkBlock(int ch, McOperation op, std::int32_t type, std::int32_t start,
                      std::int32_t count, const void* values, int* limit) {
    if (values == nullptr || start < 0 || count < 1) return RESULT_BAD_ARGUMENT;
    if (!mcValidType(type)) return RESULT_BAD_DEVICE;
    const McCoding coding = mcCoding(ch);
    if (coding.frame == McFrame::k1E && !mcHas1ECode(type)) return RESULT_BAD_DEVICE;
    *limit = mcPointsPerRequest(op, coding.frame, g_mc[ch].AccessStnType,
                                mcIsBitDevice(static_cast<std::uint32_t>(type)));
    return *limit > 0 ? RESULT_OK : RESULT_BAD_STATION_TYPE;
}

// One word of a bit device holds 16 devices, so the next request starts 16 numbers on.
std::int64_t numberStep(std::int32_t type, int words) {
    return mcIsBitDevice(static_cast<std::uint32_t>(type)) ? 16LL * words : words;
}

}  // namespace

ResultCode mcReadDeviceBlock(int ch, std::int32_t type, std::int32_t start, std::int32_t count,
                             std::uint16_t* values, std::int32_t* done) {
    if (done != nullptr) *done = 0;
    int limit = 0;
    const ResultCode checked =
        checkBlock(ch, McOperation::kBlockRead, type, start, count, values, &limit);
    if (checked != RESULT_OK) return checked;

    const McCoding coding = mcCoding(ch);
    int lengthOffset = 0;
    const int header = mcBuildHeader(ch, coding.frame == McFrame::k1E ? kBlockRead1E : kBlockRead,
                                     kWordUnits, 0, &lengthOffset);
    std::int64_t number = start;
    std::int32_t stored = 0;
    while (stored < count) {
        const int n = count - stored < limit ? count - stored : limit;
        const auto field = static_cast<std::uint32_t>(number);
        if (!mcDeviceNumberFits(coding, type, field)) return RESULT_BAD_ARGUMENT;
        McWriter w = mcWriterAt(ch, header);
        mcPutDeviceField(w, coding, type, field);
        mcPutPointCount(w, coding, n);
        if (w.overflow) return RESULT_BAD_ARGUMENT;
        mcSetRequestLength(g_state[ch].sendBuffer, coding, lengthOffset, w.pos);

        const int size = mcWordDataSize(coding, 1);
        int offset = 0;
        const ResultCode r = mcExchange(ch, w.pos, n * size, &offset);
        if (r != RESULT_OK) return r;
        const std::uint8_t* data = g_state[ch].receiveBuffer + offset;
        for (int k = 0; k < n; ++k) values[stored + k] = mcDataWord(coding, data + k * size);
        stored += n;
        if (done != nullptr) *done = stored;
        number += numberStep(type, n);
    }
    return RESULT_OK;
}

ResultCode mcWriteDeviceBlock(int ch, std::int32_t type, std::int32_t start, std::int32_t count,
                              const std::uint16_t* values, std::int32_t* done) {
    if (done != nullptr) *done = 0;
    int limit = 0;
    const ResultCode checked =
        checkBlock(ch, McOperation::kBlockWrite, type, start, count, values, &limit);
    if (checked != RESULT_OK) return checked;

    const McCoding coding = mcCoding(ch);
    int lengthOffset = 0;
    const int header = mcBuildHeader(ch, coding.frame == McFrame::k1E ? kBlockWrite1E : kBlockWrite,
                                     kWordUnits, 0, &lengthOffset);
    std::int64_t number = start;
    std::int32_t written = 0;
    while (written < count) {
        const int n = count - written < limit ? count - written : limit;
        const auto field = static_cast<std::uint32_t>(number);
        if (!mcDeviceNumberFits(coding, type, field)) return RESULT_BAD_ARGUMENT;
        McWriter w = mcWriterAt(ch, header);
        mcPutDeviceField(w, coding, type, field);
        mcPutPointCount(w, coding, n);
        for (int k = 0; k < n; ++k) mcPutDataWord(w, coding, values[written + k]);
        if (w.overflow) return RESULT_BAD_ARGUMENT;
        mcSetRequestLength(g_state[ch].sendBuffer, coding, lengthOffset, w.pos);

        int offset = 0;
        const ResultCode r = mcExchange(ch, w.pos, 0, &offset);
        if (r != RESULT_OK) return r;
        written += n;
        if (done != nullptr) *done = written;
        number += numberStep(type, n);
    }
    return RESULT_OK;
}
