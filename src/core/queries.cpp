// The adapter and COM port queries.
#include <cstring>
#include <vector>

#include "core/channel.h"

extern "C" {

PLCWIRE_API std::int32_t PLCWIRE_CALL getAdapterNumber() {
    std::vector<PlatAdapter> adapters;
    if (!platReadAdapters(adapters)) return 0;
    return static_cast<std::int32_t>(adapters.size());
}

// The descriptions are joined by newlines, and the buffer must have room for every description
// plus one byte each. When the adapters cannot be read, the buffer stays as it was.
PLCWIRE_API void PLCWIRE_CALL getAdapterNameList(char* buffer) {
    if (buffer == nullptr) return;
    std::vector<PlatAdapter> adapters;
    if (!platReadAdapters(adapters)) return;
    if (adapters.empty()) {
        // No descriptions to write: the text is empty.
        buffer[0] = '\0';
        return;
    }
    std::size_t at = 0;
    for (const PlatAdapter& a : adapters) {
        // The bound keeps the scan inside the array even when a description has no terminator.
        std::size_t n = strnlen(a.description, sizeof a.description - 1);
        std::memcpy(buffer + at, a.description, n);
        at += n;
        buffer[at++] = '\n';
    }
    // The last newline becomes the terminator, so "A" and "B" give "A\nB". The early return on an
    // empty list keeps this index from falling below zero.
    buffer[at - 1] = '\0';
}

PLCWIRE_API std::int32_t PLCWIRE_CALL getIsAvailableCOM(std::int32_t port) {
    if (port < 1 || port > 256) return 0;
    return platSerialAvailable(port) ? 1 : 0;
}

}  // extern "C"
