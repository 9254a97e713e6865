// The socket and serial receives and the core's end rules.
#include "core/receive.h"

#include <algorithm>
#include <cstring>

#include "core/framelog.h"

namespace {

EndVerdict judgeFullOrRange(const EndRule& rule, const std::uint8_t*, int count) {
    if (count == rule.full) return EndVerdict::Complete;
    if (count >= rule.minimum && count <= rule.maximum) return EndVerdict::Plausible;
    if (count == rule.minimum || count == rule.maximum) return EndVerdict::Acceptable;
    return EndVerdict::More;
}

EndVerdict judgeFullOrLengths(const EndRule& rule, const std::uint8_t*, int count) {
    if (count == rule.full) return EndVerdict::Complete;
    if (count == rule.minimum || count == rule.maximum) return EndVerdict::Plausible;
    return EndVerdict::More;
}

EndVerdict judgeEndsWith(const EndRule& rule, const std::uint8_t* bytes, int count) {
    if (count < 2 || count < rule.minimum) return EndVerdict::More;
    const auto a = static_cast<std::uint8_t>(rule.flags >> 8);
    const auto b = static_cast<std::uint8_t>(rule.flags & 0xFF);
    return bytes[count - 2] == a && bytes[count - 1] == b ? EndVerdict::Complete : EndVerdict::More;
}

bool isAnswer(EndVerdict v) {
    return v == EndVerdict::Complete || v == EndVerdict::Plausible || v == EndVerdict::Acceptable;
}

ResultCode endCode(EndVerdict v) {
    if (isAnswer(v)) return RESULT_OK;
    return v == EndVerdict::Failed ? RESULT_BAD_RESPONSE : RESULT_NO_RESPONSE;
}

// The platform's socket and clock behind the channel's socket receive.
int platformWaitReadable(void* state, int waitMs) {
    return platSocketWaitReadable(static_cast<ChannelState*>(state)->socket, waitMs);
}
int platformRecv(void* state, std::uint8_t* buffer, int length) {
    return platSocketRecv(static_cast<ChannelState*>(state)->socket, buffer, length);
}
std::uint32_t platformTick(void*) {
    return platTickMs();
}

// The platform's COM port behind the channel's serial receive.
int platformBytesWaiting(void* port) {
    return platSerialBytesWaiting(*static_cast<PlatSerial*>(port));
}
int platformRead(void* port, std::uint8_t* buffer, int length) {
    return platSerialRead(*static_cast<PlatSerial*>(port), buffer, length);
}
int platformReadWaiting(void* port, std::uint8_t* buffer, int length) {
    return platSerialReadWaiting(*static_cast<PlatSerial*>(port), buffer, length);
}
int platformReadWithin(void* port, std::uint8_t* buffer, int length, int waitMs) {
    return platSerialReadWithin(*static_cast<PlatSerial*>(port), buffer, length, waitMs);
}
void platformWaitInput(void* port, int waitMs) {
    platSerialWaitInput(*static_cast<PlatSerial*>(port), waitMs);
}
void platformSleep(void*, int ms) {
    platSleepMs(ms);
}

int platformRecvWait(void* state, std::uint8_t* buffer, int length, int waitMs) {
    ChannelState& s = *static_cast<ChannelState*>(state);
    return platSocketRecvWait(s.socket, buffer, length, waitMs, &s.socketWaitSet);
}

// Clears `buffer` of `capacity` bytes before a receive into it: only what the channel's
// last receive into the same buffer may have left there, all of it for another buffer.
void clearForReceive(ChannelState& s, std::uint8_t* buffer, int capacity) {
    int dirty = capacity;
    if (buffer == s.receiveBuffer) {
        dirty = s.receiveDirty;
    } else if (buffer == s.areaBuffer && capacity == s.areaCapacity) {
        dirty = s.areaDirty;
    }
    std::memset(buffer, 0, static_cast<std::size_t>(std::min(dirty, capacity)));
}

// Records what a receive of `count` bytes into `buffer` left nonzero: at most its first
// `count` bytes, and what lies past the capacity it was given.
void noteReceived(ChannelState& s, std::uint8_t* buffer, int capacity, int count) {
    if (buffer == s.receiveBuffer) {
        if (s.receiveDirty <= capacity) s.receiveDirty = count;
        return;
    }
    s.areaBuffer = buffer;
    s.areaCapacity = capacity;
    s.areaDirty = count;
}

// One wait for input within `waitMs` and what it brought, as SocketSeam::recvWait says.
int receiveWithin(const SocketSeam& seam, std::uint8_t* buffer, int length, int waitMs) {
    if (seam.recvWait != nullptr) return seam.recvWait(seam.context, buffer, length, waitMs);
    const int ready = seam.waitReadable(seam.context, waitMs);
    if (ready <= 0) return ready < 0 ? -1 : 0;
    const int got = seam.recv(seam.context, buffer, length);
    return got > 0 ? got : -2;
}

// What waits in the port's input queue, at most `room` bytes, without waiting: bytes read,
// 0 nothing, -1 the read failed or the queue cannot be read.
int serialReadNow(const SerialSeam& seam, std::uint8_t* buffer, int room) {
    if (seam.readWaiting != nullptr) {
        // What waits, read in one step (input is there at most looks).
        return room > 0 ? seam.readWaiting(seam.context, buffer, room) : 0;
    }
    // Exactly what waits, so that the read returns at once whatever the port's own
    // time-outs are.
    int waiting = seam.bytesWaiting(seam.context);
    if (waiting < 0) return -1;
    waiting = std::min(waiting, room);
    if (waiting <= 0) return 0;
    const int got = seam.read(seam.context, buffer, waiting);
    return got < 0 ? -1 : std::min(got, waiting);
}

// One wait for input within `waitMs` (0: none) and what it brought, as
// SerialSeam::readWithin says.
int serialReadWithin(const SerialSeam& seam, std::uint8_t* buffer, int room, int waitMs) {
    if (seam.readWithin != nullptr && room > 0) {
        return seam.readWithin(seam.context, buffer, room, waitMs);
    }
    if (waitMs > 0) seam.waitInput(seam.context, waitMs);
    return serialReadNow(seam, buffer, room);
}

}  // namespace

EndRule fullOrRangeRule(int full, int minimum, int maximum) {
    return EndRule{judgeFullOrRange, full, minimum, maximum, 0};
}

EndRule fullOrLengthsRule(int full, int first, int second) {
    return EndRule{judgeFullOrLengths, full, first, second, 0};
}

EndRule endsWithRule(std::uint8_t a, std::uint8_t b, int minimum) {
    return EndRule{judgeEndsWith, 0, minimum, 0, (a << 8) | b};
}

ReceiveResult receiveFromSocket(const SocketSeam& seam, bool stream, std::uint8_t* buffer,
                                int capacity, const EndRule& rule, int budgetMs) {
    ReceiveResult result{RESULT_NO_RESPONSE, 0, false};
    const int budget = std::max(budgetMs, kSocketWaitStepMs);
    const std::uint32_t started = seam.tickMs(seam.context);
    EndVerdict verdict = EndVerdict::More;
    int remaining = budget;
    int wait = kSocketWaitStepMs;
    bool grace = false;  // the last verdict was Plausible and its grace is running
    while (result.count < capacity) {
        const int got = receiveWithin(seam, buffer + result.count, capacity - result.count,
                                      std::min(wait, std::max(remaining, 1)));
        if (got == -1) break;  // the wait itself failed: nothing more will come
        if (got > 0) {
            result.count += std::min(got, capacity - result.count);
            verdict = judgeEnd(rule, buffer, result.count);
            if (verdict == EndVerdict::Complete || verdict == EndVerdict::Failed) break;
            grace = verdict == EndVerdict::Plausible;
            if (grace) wait = kReceiveGraceMs;
        } else if (got == 0) {
            if (grace) break;  // the grace passed without more bytes
            wait = kSocketWaitStepMs;
        } else if (stream) {
            // Readable yet nothing to read: the peer closed or reset the connection.
            result.closed = true;
            break;
        } else if (grace) {
            break;  // readable again with nothing to add: the grace cannot bring more
        }
        // The budget runs from the start, so that a socket that keeps reporting readable
        // while bringing nothing cannot stretch it. (An answer complete at once needs no
        // look at the clock.)
        remaining = budget - static_cast<int>(seam.tickMs(seam.context) - started);
        if (remaining < 1) break;
    }
    result.code = endCode(verdict);
    return result;
}

ReceiveResult socketReceive(int ch, const EndRule& rule, int budgetMs) {
    return socketReceiveInto(ch, g_state[ch].receiveBuffer, kBufferSize, rule, budgetMs);
}

ReceiveResult socketReceiveInto(int ch, std::uint8_t* buffer, int capacity, const EndRule& rule,
                                int budgetMs) {
    ChannelState& s = g_state[ch];
    clearForReceive(s, buffer, capacity);
    const SocketSeam seam{platformWaitReadable, platformRecv, platformTick, &s, platformRecvWait};
    const ReceiveResult r =
        receiveFromSocket(seam, g_config[ch].IsUDP == 0, buffer, capacity, rule, budgetMs);
    noteReceived(s, buffer, capacity, r.count);
    logFrameFrom(ch, false, buffer, r.count);
    return r;
}

ReceiveResult receiveFromSerial(const SerialSeam& seam, std::uint8_t* buffer, int capacity,
                                const EndRule& rule, const SerialReceiveRules* rules,
                                int budgetMs) {
    ReceiveResult result{RESULT_NO_RESPONSE, 0, false};
    if (budgetMs <= 0) return result;
    const auto budget = static_cast<std::uint32_t>(budgetMs);
    const std::uint32_t started = seam.tickMs(seam.context);
    bool startArmed = rules != nullptr && rules->startCheck != nullptr;
    const auto startAfter =
        static_cast<std::uint32_t>(rules != nullptr ? std::max(rules->startCheckAfterMs, 0) : 0);
    bool graceUsed = false;
    EndVerdict verdict = EndVerdict::More;
    // Just after the request the answer is not there yet: the receive waits for input before
    // its first look instead of finding the port empty (a read and a count for nothing). The
    // wait ends as soon as input arrives, and at the start check's time at the latest.
    std::uint32_t wait = budget;
    if (startArmed && startAfter > 0) wait = std::min(wait, startAfter);
    for (;;) {
        const int room = capacity - result.count;
        const int got = serialReadWithin(seam, buffer + result.count, room, static_cast<int>(wait));
        if (got < 0) {
            result.code = RESULT_COM_READ_ERROR;
            return result;
        }
        result.count += std::min(got, room);
        verdict = judgeEnd(rule, buffer, result.count);
        if (verdict == EndVerdict::Complete || verdict == EndVerdict::Failed) break;
        if (verdict == EndVerdict::Plausible) {
            if (graceUsed) break;
            // The one wait of the receive: the check code may still be on its way.
            seam.sleepMs(seam.context, kReceiveGraceMs);
            graceUsed = true;
        }
        const std::uint32_t elapsed = seam.tickMs(seam.context) - started;
        if (startArmed && elapsed >= startAfter) {
            const StartVerdict start = rules->startCheck(buffer, result.count);
            if (start == StartVerdict::Failed) {
                result.code = RESULT_BAD_RESPONSE;
                return result;
            }
            if (start == StartVerdict::Passed) startArmed = false;
        }
        if (result.count >= capacity || elapsed >= budget) break;
        // After the grace the next look reads without waiting.
        wait = 0;
        if (verdict != EndVerdict::Plausible) {
            wait = budget - elapsed;
            if (startArmed && startAfter > elapsed) wait = std::min(wait, startAfter - elapsed);
        }
    }
    result.code = endCode(verdict);
    return result;
}

ReceiveResult serialReceive(int ch, const EndRule& rule, const SerialReceiveRules* rules,
                            int budgetMs) {
    return serialReceiveInto(ch, g_state[ch].receiveBuffer, kBufferSize, rule, rules, budgetMs);
}

ReceiveResult serialReceiveInto(int ch, std::uint8_t* buffer, int capacity, const EndRule& rule,
                                const SerialReceiveRules* rules, int budgetMs) {
    ChannelState& s = g_state[ch];
    clearForReceive(s, buffer, capacity);
    const SerialSeam seam{platformBytesWaiting, platformRead,      platformWaitInput,
                          platformSleep,        platformTick,      &s.serialHandle,
                          platformReadWaiting,  platformReadWithin};
    const ReceiveResult r = receiveFromSerial(seam, buffer, capacity, rule, rules, budgetMs);
    noteReceived(s, buffer, capacity, r.count);
    logFrameFrom(ch, false, buffer, r.count);
    return r;
}
