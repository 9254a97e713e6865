// Block read and block write of bit or word devices, split into requests of at most the
// link's per-request limit.
#include <algorithm>

#include "fins/areas.h"
#include "fins/frame.h"
#include "fins/operations.h"

namespace {

// The word address of the request after one of `points` points.
std::uint32_t nextAddress(const FinsArea& area, std::uint32_t address, std::int32_t points) {
    return address + static_cast<std::uint32_t>(area.isBit ? points / kFinsBitsPerWord : points);
}

// FINS bytes that `points` points take in a request or an answer: one a bit, two a word.
int pointBytes(const FinsArea& area, std::int32_t points) {
    return area.isBit ? points : 2 * points;
}

// `count` points of `type` from `address` on, in requests of at most the direction's limit.
// A read passes `readInto` and takes the points of each answer; a write passes `writeFrom`
// and sends them after each request's parameters.
ResultCode transferBlock(const FinsLink& link, int ch, std::int32_t type, std::int32_t address,
                         std::int32_t count, std::uint16_t* readInto,
                         const std::uint16_t* writeFrom, std::int32_t* done) {
    if (done != nullptr) *done = 0;
    if ((readInto == nullptr && writeFrom == nullptr) || address < 0 || count < 1) {
        return RESULT_BAD_ARGUMENT;
    }
    const FinsArea area = finsArea(type);
    if (!area.valid) return RESULT_BAD_DEVICE;

    const bool reading = readInto != nullptr;
    const FinsCoding& coding = *link.coding;
    const int header = link.begin(ch, reading ? FINS_MEMORY_AREA_READ : FINS_MEMORY_AREA_WRITE);
    const FinsLimits& limits = *link.limits;
    const std::int32_t limit = reading ? (area.isBit ? limits.readBits : limits.readWords)
                                       : (area.isBit ? limits.writeBits : limits.writeWords);
    auto next = static_cast<std::uint32_t>(address);
    std::int32_t moved = 0;
    while (moved < count) {
        const std::int32_t n = std::min(count - moved, limit);
        FrameWriter w = finsFrameWriter(ch, header);
        finsPutBlockParams(w, coding, area.code, finsAddressField(area, next), 0,
                           static_cast<std::uint16_t>(n));
        if (!reading) {
            (area.isBit ? coding.putBits : coding.putWords)(w, writeFrom + moved, n);
        }
        const int expected = reading ? pointBytes(area, n) * coding.unit : 0;
        Answer answer{};
        const ResultCode rc = link.request(ch, w, expected, answer);
        if (rc != RESULT_OK) return rc;

        if (reading) {
            (area.isBit ? coding.takeBits : coding.takeWords)(
                g_state[ch].receiveBuffer + answer.dataOffset, n, readInto + moved);
        }
        next = nextAddress(area, next, n);
        moved += n;
        if (done != nullptr) *done = moved;
    }
    return RESULT_OK;
}

}  // namespace

ResultCode finsReadBlock(const FinsLink& link, int ch, std::int32_t type, std::int32_t address,
                         std::int32_t count, std::uint16_t* values, std::int32_t* done) {
    return transferBlock(link, ch, type, address, count, values, nullptr, done);
}

ResultCode finsWriteBlock(const FinsLink& link, int ch, std::int32_t type, std::int32_t address,
                          std::int32_t count, const std::uint16_t* values, std::int32_t* done) {
    return transferBlock(link, ch, type, address, count, nullptr, values, done);
}
