// Block read and block write: runs of values split into requests of at most the type's
// maximum, each request starting as many numbers on as its predecessors covered.
#include "kv/upper_link.h"

namespace {

// The checks both directions share, before anything is sent: the arguments, the type, the
// start's number, and whether the last value's number is still a number.
ResultCode checkBlock(std::int32_t type, std::int32_t start, std::int32_t count, bool hasValues,
                      const KvDevice** device) {
    if (!hasValues || start < 0 || count < 1) return RESULT_BAD_ARGUMENT;
    *device = kvDevice(type);
    if (*device == nullptr || !kvNumberNamesDevice(**device, start)) return RESULT_BAD_DEVICE;
    const std::int64_t last =
        static_cast<std::int64_t>(start) + std::int64_t{kvValueStep(**device)} * (count - 1);
    return last <= INT32_MAX ? RESULT_OK : RESULT_BAD_ARGUMENT;
}

// The number of the value `first` values after `start`.
std::int32_t numberAt(const KvDevice& device, std::int32_t start, std::int32_t first) {
    return static_cast<std::int32_t>(start + std::int64_t{kvValueStep(device)} * first);
}

}  // namespace

ResultCode kvReadDeviceBlock(int ch, std::int32_t type, std::int32_t start, std::int32_t count,
                             std::uint16_t* values, std::int32_t* done) {
    if (done != nullptr) *done = 0;
    const KvDevice* device = nullptr;
    const ResultCode checked = checkBlock(type, start, count, values != nullptr, &device);
    if (checked != RESULT_OK) return checked;
    const int limit = kvMaxPoints(*device, kvOverEthernet(ch));
    const std::uint8_t* answer = g_kvAreas[ch].answer;
    for (std::int32_t first = 0; first < count;) {
        const int n = count - first < limit ? count - first : limit;
        FrameWriter w = kvRequestWriter(ch);
        kvPutReadBlock(w, *device, numberAt(*device, start, first), n);
        int length = 0;
        ResultCode r = kvExchange(ch, w, KvReply::Records, &length);
        if (r == RESULT_OK) r = kvCheckRecords(answer, length, n, device->record);
        if (r != RESULT_OK) return r;
        kvRecordValues(answer, n, device->record, values + first);
        first += n;
        if (done != nullptr) *done = first;
    }
    return RESULT_OK;
}

ResultCode kvWriteDeviceBlock(int ch, std::int32_t type, std::int32_t start, std::int32_t count,
                              const std::uint16_t* values, std::int32_t* done) {
    if (done != nullptr) *done = 0;
    const KvDevice* device = nullptr;
    const ResultCode checked = checkBlock(type, start, count, values != nullptr, &device);
    if (checked != RESULT_OK) return checked;
    if (!device->writable) return RESULT_BAD_DEVICE;
    const int limit = kvMaxPoints(*device, kvOverEthernet(ch));
    for (std::int32_t first = 0; first < count;) {
        const int n = count - first < limit ? count - first : limit;
        FrameWriter w = kvRequestWriter(ch);
        kvPutWriteBlock(w, *device, numberAt(*device, start, first), n, values + first);
        const ResultCode r = kvExchange(ch, w, KvReply::Ok, nullptr);
        if (r != RESULT_OK) return r;
        first += n;
        if (done != nullptr) *done = first;
    }
    return RESULT_OK;
}
