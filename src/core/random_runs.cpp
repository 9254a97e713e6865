// Random read and write over a driver's block operations.
#include "core/random_runs.h"

ResultCode readRandomAsRuns(int ch, const RandomRunRules& rules, const PlcDeviceEntry* list,
                            std::int32_t count, std::uint16_t* values, std::int32_t* done) {
    if (done != nullptr) *done = 0;
    if (list == nullptr || values == nullptr || count < 1) return RESULT_BAD_ARGUMENT;
    std::int32_t first = 0;
    while (first < count) {
        const PlcDeviceEntry& head = list[first];
        if (rules.checkHead != nullptr) {
            const ResultCode checked = rules.checkHead(ch, head);
            if (checked != RESULT_OK) return checked;
        }
        const std::int64_t step = rules.step(head.deviceType);
        std::int32_t end = first + 1;
        // Widened, so that a record near the largest address cannot wrap into a run.
        while (end < count && list[end].deviceType == list[end - 1].deviceType &&
               static_cast<std::int64_t>(list[end].address) ==
                   static_cast<std::int64_t>(list[end - 1].address) + step) {
            ++end;
        }
        const ResultCode r =
            rules.read(ch, head.deviceType, head.address, end - first, values + first, nullptr);
        if (r != RESULT_OK) return r;
        first = end;
        if (done != nullptr) *done = first;
    }
    return RESULT_OK;
}

ResultCode writeRandomAsSingles(int ch, BlockWriteFn write, RecordCheck check,
                                const PlcDeviceEntry* list, std::int32_t count,
                                const std::uint16_t* values, std::int32_t* done) {
    if (done != nullptr) *done = 0;
    if (list == nullptr || values == nullptr || count < 1) return RESULT_BAD_ARGUMENT;
    for (std::int32_t i = 0; i < count; ++i) {
        if (check != nullptr) {
            const ResultCode checked = check(ch, list[i]);
            if (checked != RESULT_OK) return checked;
        }
        const ResultCode r = write(ch, list[i].deviceType, list[i].address, 1, &values[i], nullptr);
        if (r != RESULT_OK) return r;
        if (done != nullptr) *done = i + 1;
    }
    return RESULT_OK;
}
