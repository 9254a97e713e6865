// Waiting for one FINS answer on the channel's socket.
#include <algorithm>
#include <cstring>

#include "core/framelog.h"
#include "fins/ethernet.h"
#include "fins/frame.h"

namespace {

constexpr int kWaitStepMs = 100;
// Once an answer of a plausible short length is in, a longer answer that arrives in
// pieces gets this long to go on before the short one is taken as complete.
constexpr int kGraceMs = 3;

}  // namespace

bool finsReceive(int ch, int fullLength, int shortLength, int& count) {
    ChannelState& state = g_state[ch];
    std::memset(state.receiveBuffer, 0, kBufferSize);
    count = 0;
    const bool tcp = finsIsTcp(ch);
    // A bare FINS/TCP header is how the error notification arrives.
    const auto plausibleShort = [&](int n) { return n == shortLength || n == kFinsTcpHeaderSize; };
    // The budget is measured from the start of the wait, so that a socket that keeps
    // reporting readable while its receive fails cannot stretch it.
    const int budget = g_config[ch].Timeout;
    const std::uint32_t started = platTickMs();
    int remaining = budget;
    int wait = kWaitStepMs;
    bool grace = false;
    for (;;) {
        const int ready =
            platSocketWaitReadable(state.socket, std::min(wait, std::max(remaining, 1)));
        remaining = budget - static_cast<int>(platTickMs() - started);
        if (ready < 0) break;  // the wait itself failed: nothing more will come
        if (ready == 0) {
            if (grace && plausibleShort(count)) break;
            if (remaining < 1) break;
            wait = kWaitStepMs;
            continue;
        }
        bool closed = false;
        const int got =
            platSocketRecv(state.socket, state.receiveBuffer + count, kBufferSize - count);
        if (got > 0) {
            count += got;
        } else if (tcp) {
            // Readable yet nothing to read: the controller closed or reset the connection.
            closed = true;
        }
        if (count == fullLength) break;
        if (plausibleShort(count)) {
            if (grace) break;
            grace = true;
            wait = kGraceMs;
        } else {
            grace = false;
        }
        // A full buffer cannot take the rest of the answer; a closed connection brings no
        // more bytes. Either way the answer stays incomplete.
        if (closed || count >= kBufferSize) break;
        if (remaining < 1) break;
    }
    logFrame(ch, false, count);
    return count == fullLength || plausibleShort(count);
}
