// Stale input: bytes that wait on a channel before a request is sent belong to an earlier
// request (a late answer, or something no request asked for). They are read away, and
// logged so that the log still shows every byte received.
//
// Everything that waits goes, whatever its amount: the discard is bounded by time, not by
// a count of reads. Once something was read away, input is also awaited for a short quiet
// gap, so that the rest of a stream still on its way (a sender pushing megabytes as the
// window opens) is not left behind to be read as the next answer. A peer that keeps
// sending for the whole budget makes the request fail before it is sent.
#include <algorithm>
#include <cstring>

#include "core/framelog.h"
#include "core/receive.h"
#include "core/transport.h"

namespace {

// How long the channel must stay quiet after a discard before the request may go.
constexpr int kQuietGapMs = 20;

// Reads away one chunk of what waits within `waitMs`; the bytes read, 0 when nothing came
// (or the peer closed the stream: the request's own send and receive report that).
// The first look is a single receive that never waits, so that a clean channel costs one
// system call that finds nothing.
int readStaleChunk(ChannelState& s, int waitMs) {
    if (s.transport == Transport::Socket) {
        if (s.socket == kInvalidSocket) return 0;
        if (waitMs > 0 && platSocketWaitReadable(s.socket, waitMs) != 1) return 0;
        const int got = std::max(platSocketRecv(s.socket, s.receiveBuffer, kBufferSize), 0);
        s.receiveDirty = std::max(s.receiveDirty, got);
        return got;
    }
    if (s.serialHandle == kInvalidSerial) return 0;
    int waiting = platSerialBytesWaiting(s.serialHandle);
    if (waiting <= 0 && waitMs > 0) {
        platSerialWaitInput(s.serialHandle, waitMs);
        waiting = platSerialBytesWaiting(s.serialHandle);
    }
    if (waiting <= 0) return 0;
    const int got = std::max(
        platSerialRead(s.serialHandle, s.receiveBuffer, std::min(waiting, kBufferSize)), 0);
    s.receiveDirty = std::max(s.receiveDirty, got);
    return got;
}

}  // namespace

ResultCode discardStaleInput(int ch) {
    ChannelState& s = g_state[ch];
    // The budget is the request's own: the channel's Timeout, at least one wait step as
    // the receive gives a zero Timeout.
    const int budget = std::max<int>(g_config[ch].Timeout, kSocketWaitStepMs);
    // The clock is read only once something was found: a clean channel costs one look.
    std::uint32_t started = 0;
    bool discarded = false;
    for (;;) {
        const int got = readStaleChunk(s, discarded ? kQuietGapMs : 0);
        if (got == 0) return RESULT_OK;
        if (!discarded) started = platTickMs();
        discarded = true;
        logFrame(ch, false, got);
        if (static_cast<int>(platTickMs() - started) >= budget) return RESULT_BAD_RESPONSE;
    }
}
