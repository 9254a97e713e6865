// Stale input: bytes that wait on a channel before a request is sent belong to an earlier
// request (a late answer). They are read away, and logged so that the log still shows
// every byte received.
#include <cstring>

#include "core/framelog.h"
#include "core/transport.h"

void discardStaleInput(int ch) {
    ChannelState& s = g_state[ch];
    // Bounded, so a peer that floods the channel cannot hold the caller here forever.
    for (int round = 0; round < 64; ++round) {
        int got = 0;
        if (s.transport == Transport::Socket) {
            if (s.socket == kInvalidSocket || platSocketWaitReadable(s.socket, 0) != 1) return;
            got = platSocketRecv(s.socket, s.receiveBuffer, kBufferSize);
        } else {
            if (s.serialHandle == kInvalidSerial) return;
            int waiting = platSerialBytesWaiting(s.serialHandle);
            if (waiting <= 0) return;
            if (waiting > kBufferSize) waiting = kBufferSize;
            got = platSerialRead(s.serialHandle, s.receiveBuffer, waiting);
        }
        if (got <= 0) return;
        logFrame(ch, false, got);
    }
}
