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

// Device field and point count of the request for `words` words that begin `first` words into
// the block; a number the device field cannot carry ends the transfer.
ResultCode putBlockFields(FrameWriter& w, McCoding coding, std::int32_t type, std::int32_t start,
                          std::int32_t first, int words) {
    const auto field = static_cast<std::uint32_t>(start + numberStep(type, first));
    if (!mcDeviceNumberFits(coding, type, field)) return RESULT_BAD_ARGUMENT;
    mcPutDeviceField(w, coding, type, field);
    mcPutPointCount(w, coding, words);
    return RESULT_OK;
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
    const auto fields = [&](FrameWriter& w, std::int32_t first, int words) {
        return putBlockFields(w, coding, type, start, first, words);
    };
    return mcSplitTransfer(ch, coding.frame == McFrame::k1E ? kBlockRead1E : kBlockRead, kWordUnits,
                           count, limit, fields, mcDataWord, values, done);
}

ResultCode mcWriteDeviceBlock(int ch, std::int32_t type, std::int32_t start, std::int32_t count,
                              const std::uint16_t* values, std::int32_t* done) {
    if (done != nullptr) *done = 0;
    int limit = 0;
    const ResultCode checked =
        checkBlock(ch, McOperation::kBlockWrite, type, start, count, values, &limit);
    if (checked != RESULT_OK) return checked;

    const McCoding coding = mcCoding(ch);
    const auto fieldsAndWords = [&](FrameWriter& w, std::int32_t first, int words) {
        const ResultCode r = putBlockFields(w, coding, type, start, first, words);
        if (r != RESULT_OK) return r;
        for (int k = 0; k < words; ++k) mcPutDataWord(w, coding, values[first + k]);
        return RESULT_OK;
    };
    return mcSplitTransfer(ch, coding.frame == McFrame::k1E ? kBlockWrite1E : kBlockWrite,
                           kWordUnits, count, limit, fieldsAndWords, nullptr, nullptr, done);
}
