// Random read and write: a random read as block reads of runs of neighbouring records, a
// random write as one single-value block write per record. The whole list is checked
// before the first request, so that a refused record sends nothing.
#include "core/random_runs.h"
#include "kv/upper_link.h"

namespace {

ResultCode checkList(const PlcDeviceEntry* list, std::int32_t count, bool write) {
    for (std::int32_t i = 0; i < count; ++i) {
        if (list[i].address < 0) return RESULT_BAD_ARGUMENT;
        const KvDevice* device = kvDevice(list[i].deviceType);
        if (device == nullptr || !kvNumberNamesDevice(*device, list[i].address)) {
            return RESULT_BAD_DEVICE;
        }
        if (write && !device->writable) return RESULT_BAD_DEVICE;
    }
    return RESULT_OK;
}

constexpr RandomRunRules kRuns{.read = kvReadDeviceBlock, .step = kvRunStep};

}  // namespace

ResultCode kvReadDeviceRandom(int ch, const PlcDeviceEntry* list, std::int32_t count,
                              std::uint16_t* values, std::int32_t* done) {
    if (done != nullptr) *done = 0;
    if (list == nullptr || values == nullptr || count < 1) return RESULT_BAD_ARGUMENT;
    const ResultCode checked = checkList(list, count, false);
    if (checked != RESULT_OK) return checked;
    return readRandomAsRuns(ch, kRuns, list, count, values, done);
}

ResultCode kvWriteDeviceRandom(int ch, const PlcDeviceEntry* list, std::int32_t count,
                               const std::uint16_t* values, std::int32_t* done) {
    if (done != nullptr) *done = 0;
    if (list == nullptr || values == nullptr || count < 1) return RESULT_BAD_ARGUMENT;
    const ResultCode checked = checkList(list, count, true);
    if (checked != RESULT_OK) return checked;
    return writeRandomAsSingles(ch, kvWriteDeviceBlock, nullptr, list, count, values, done);
}
