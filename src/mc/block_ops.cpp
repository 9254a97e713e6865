// Block read and block write: runs of consecutive device words, split into requests no
// larger than the driver's limits allow.
#include "mc/operations.h"

namespace {

// Checks shared by both directions; on success *device is the device and *limit the words
// per request.
ResultCode checkBlock(const McDriver& d, int ch, McCoding coding, McOperation op, std::int32_t type,
                      std::int32_t start, std::int32_t count, const void* values,
                      const McDevice** device, int* limit) {
    if (values == nullptr || start < 0 || count < 1) return RESULT_BAD_ARGUMENT;
    *device = mcFieldDevice(*d.devices, mcFieldStyle(coding), type);
    if (*device == nullptr) return RESULT_BAD_DEVICE;
    *limit = d.limits(op, coding, g_mc[ch].AccessStnType, (*device)->bit);
    return *limit > 0 ? RESULT_OK : RESULT_BAD_STATION_TYPE;
}

// One word of a bit device holds 16 devices, so the next request starts 16 numbers on.
std::int64_t numberStep(const McDevice& dev, std::int64_t words) {
    return dev.bit ? 16 * words : words;
}

// Device field and point count of the request for `words` words that begin `first` words into
// the block; a number the device field cannot carry ends the transfer.
ResultCode putBlockFields(FrameWriter& w, McCoding coding, const McDevice& dev, std::int32_t start,
                          std::int32_t first, int words) {
    const std::int64_t number = start + numberStep(dev, first) + dev.offset;
    const ResultCode fits = mcCheckField(coding, dev, number, numberStep(dev, words));
    if (fits != RESULT_OK) return fits;
    mcWriteDeviceField(w, coding, dev, static_cast<std::uint32_t>(number));
    mcPutPointCount(w, coding, words);
    return RESULT_OK;
}

}  // namespace

ResultCode mcBlockRead(const McDriver& d, int ch, std::int32_t type, std::int32_t start,
                       std::int32_t count, std::uint16_t* values, std::int32_t* done) {
    if (done != nullptr) *done = 0;
    McCoding coding{};
    ResultCode r = mcChannelCoding(d, ch, &coding);
    const McDevice* dev = nullptr;
    int limit = 0;
    if (r == RESULT_OK) {
        r = checkBlock(d, ch, coding, McOperation::kBlockRead, type, start, count, values, &dev,
                       &limit);
    }
    if (r != RESULT_OK) return r;

    const auto fields = [&](FrameWriter& w, std::int32_t first, int words) {
        return putBlockFields(w, coding, *dev, start, first, words);
    };
    return mcSplitTransfer(*d.link, ch, coding, McCommand::kBlockRead, count, limit, fields,
                           mcDataWords, values, done);
}

ResultCode mcBlockWrite(const McDriver& d, int ch, std::int32_t type, std::int32_t start,
                        std::int32_t count, const std::uint16_t* values, std::int32_t* done) {
    if (done != nullptr) *done = 0;
    McCoding coding{};
    ResultCode r = mcChannelCoding(d, ch, &coding);
    const McDevice* dev = nullptr;
    int limit = 0;
    if (r == RESULT_OK) {
        r = checkBlock(d, ch, coding, McOperation::kBlockWrite, type, start, count, values, &dev,
                       &limit);
    }
    if (r != RESULT_OK) return r;

    const auto fieldsAndWords = [&](FrameWriter& w, std::int32_t first, int words) {
        const ResultCode built = putBlockFields(w, coding, *dev, start, first, words);
        if (built != RESULT_OK) return built;
        for (int k = 0; k < words; ++k) mcPutDataWord(w, coding, values[first + k]);
        return RESULT_OK;
    };
    return mcSplitTransfer(*d.link, ch, coding, McCommand::kBlockWrite, count, limit,
                           fieldsAndWords, nullptr, nullptr, done);
}
