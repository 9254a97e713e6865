// The shared part of the end-rule fuzz targets: the rule judges bytes that arrive in
// pieces through the socket receive and through the serial receive, on a scripted peer and
// a fake clock, and every judgement runs on a copy of exactly the bytes counted, so that a
// read past them is caught.
//
// Input after the rule's own bytes: byte 0 the budget in tens of milliseconds, then pieces,
// each a length byte, a pause byte (milliseconds before it arrives) and that many bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/receive.h"

namespace fuzzing {

struct Piece {
    std::uint32_t atMs;
    std::vector<std::uint8_t> bytes;
};

struct Script {
    std::vector<Piece> pieces;
    std::size_t next = 0;
    std::vector<std::uint8_t> queue;          // serial: arrived, not yet read
    std::size_t arrived = 0;                  // serial: bytes put in the queue so far
    std::uint32_t fifthByteAt = 0xFFFFFFFFu;  // serial: when more than 4 bytes had arrived
    std::uint32_t now = 0;
    bool readable() const { return next < pieces.size() && pieces[next].atMs <= now; }
};

inline Script& script(void* c) {
    return *static_cast<Script*>(c);
}

inline int socketWait(void* c, int waitMs) {
    Script& s = script(c);
    if (s.next < s.pieces.size() && s.pieces[s.next].atMs <= s.now + std::uint32_t(waitMs)) {
        s.now = std::max(s.now, s.pieces[s.next].atMs) + 1;
        return 1;
    }
    s.now += static_cast<std::uint32_t>(waitMs);
    return 0;
}
inline int socketRecv(void* c, std::uint8_t* buffer, int length) {
    Script& s = script(c);
    if (!s.readable()) return -1;
    const std::vector<std::uint8_t>& b = s.pieces[s.next++].bytes;
    const int n = std::min(length, static_cast<int>(b.size()));
    if (n > 0) std::memcpy(buffer, b.data(), static_cast<std::size_t>(n));
    return n;
}
inline std::uint32_t tick(void* c) {
    return script(c).now;
}
inline int serialWaiting(void* c) {
    Script& s = script(c);
    while (s.readable()) {
        const std::vector<std::uint8_t>& b = s.pieces[s.next++].bytes;
        s.queue.insert(s.queue.end(), b.begin(), b.end());
        s.arrived += b.size();
        if (s.arrived > 4 && s.fifthByteAt == 0xFFFFFFFFu) s.fifthByteAt = s.now;
    }
    return static_cast<int>(s.queue.size());
}
inline int serialRead(void* c, std::uint8_t* buffer, int length) {
    Script& s = script(c);
    const int n = std::min(length, static_cast<int>(s.queue.size()));
    if (n > 0) std::memcpy(buffer, s.queue.data(), static_cast<std::size_t>(n));
    s.queue.erase(s.queue.begin(), s.queue.begin() + n);
    return n;
}
inline void serialWait(void* c, int waitMs) {
    Script& s = script(c);
    if (waitMs < 1) std::abort();  // a wait of nothing would spin
    const std::uint32_t until = s.now + static_cast<std::uint32_t>(waitMs);
    s.now = s.next < s.pieces.size() && s.pieces[s.next].atMs <= until
                ? std::max(s.now, s.pieces[s.next].atMs)
                : until;
}
inline void serialSleep(void* c, int ms) {
    script(c).now += static_cast<std::uint32_t>(ms);
}

// Judges `count` bytes on an exact copy of them.
inline EndVerdict judgeExactly(const EndRule& rule, const std::uint8_t* bytes, int count) {
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[count > 0 ? count : 1]);
    if (count > 0) std::memcpy(copy.get(), bytes, static_cast<std::size_t>(count));
    return judgeEnd(rule, copy.get(), count);
}

// A judge that checks every call of the receive on an exact copy.
inline const EndRule* g_rule = nullptr;
inline EndVerdict exactJudge(const EndRule&, const std::uint8_t* bytes, int count) {
    return judgeExactly(*g_rule, bytes, count);
}

inline Script parse(const std::uint8_t* data, std::size_t size) {
    Script s;
    std::uint32_t at = 0;
    std::size_t i = 0;
    while (i + 2 <= size) {
        const std::size_t length = data[i];
        at += data[i + 1];
        i += 2;
        const std::size_t n = std::min(length, size - i);
        s.pieces.push_back({at, std::vector<std::uint8_t>(data + i, data + i + n)});
        i += n;
    }
    return s;
}

inline bool answerVerdict(EndVerdict v) {
    return v == EndVerdict::Complete || v == EndVerdict::Plausible || v == EndVerdict::Acceptable;
}

// Judges the start check on an exact copy of `count` bytes.
inline StartVerdict startExactly(const SerialReceiveRules& rules, const std::uint8_t* bytes,
                                 int count) {
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[count > 0 ? count : 1]);
    if (count > 0) std::memcpy(copy.get(), bytes, static_cast<std::size_t>(count));
    return rules.startCheck(copy.get(), count);
}

// A start check given up on the bytes it was shown, no earlier than its time and no later
// than the first poll after both its time and the fifth byte; and never missed when the
// wait ran out with bytes it refuses.
inline void checkStart(const SerialReceiveRules& rules, const EndRule& rule, const Script& s,
                       const ReceiveResult& r, const std::uint8_t* buffer, int capacity,
                       int budget) {
    const auto after = static_cast<std::uint32_t>(rules.startCheckAfterMs);
    const bool refused =
        r.count > 0 && startExactly(rules, buffer, r.count) == StartVerdict::Failed;
    if (r.code == RESULT_BAD_RESPONSE &&
        judgeExactly(rule, buffer, r.count) != EndVerdict::Failed) {
        if (!refused || s.now < after) std::abort();
        if (s.now > std::max(after, s.fifthByteAt) + kReceiveGraceMs + 1) std::abort();
    }
    if (r.code == RESULT_NO_RESPONSE && refused && r.count < capacity &&
        budget >= rules.startCheckAfterMs) {
        std::abort();
    }
}

// `serialRules`, when given, are the family's start check, run by the serial receive.
inline int runEndRule(const EndRule& rule, const std::uint8_t* data, std::size_t size,
                      const SerialReceiveRules* serialRules = nullptr) {
    if (size < 1) return 0;
    const int budget = data[0] * 10;
    // A small buffer as well, so that filling it is reached.
    for (const int capacity : {kBufferSize, 64}) {
        g_rule = &rule;
        const EndRule checked{exactJudge, 0, 0, 0, 0};
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(capacity));
        for (const bool stream : {false, true}) {
            Script s = parse(data + 1, size - 1);
            const SocketSeam seam{socketWait, socketRecv, tick, &s};
            const ReceiveResult r =
                receiveFromSocket(seam, stream, buffer.data(), capacity, checked, budget);
            if (r.count < 0 || r.count > capacity) std::abort();
            if (r.code == RESULT_OK && !answerVerdict(judgeExactly(rule, buffer.data(), r.count))) {
                std::abort();
            }
            if (r.code != RESULT_OK && r.code != RESULT_NO_RESPONSE &&
                r.code != RESULT_BAD_RESPONSE) {
                std::abort();
            }
            // The wait never runs past its budget (a step at least) by more than a tick.
            if (s.now > static_cast<std::uint32_t>(std::max(budget, kSocketWaitStepMs)) + 1) {
                std::abort();
            }
        }
        Script s = parse(data + 1, size - 1);
        const SerialSeam seam{serialWaiting, serialRead, serialWait, serialSleep, tick, &s};
        const ReceiveResult r =
            receiveFromSerial(seam, buffer.data(), capacity, checked, serialRules, budget);
        if (r.count < 0 || r.count > capacity) std::abort();
        if (r.code == RESULT_OK && !answerVerdict(judgeExactly(rule, buffer.data(), r.count))) {
            std::abort();
        }
        if (s.now > static_cast<std::uint32_t>(budget) + kReceiveGraceMs) std::abort();
        if (serialRules != nullptr && serialRules->startCheck != nullptr) {
            checkStart(*serialRules, rule, s, r, buffer.data(), capacity, budget);
        }
    }
    return 0;
}

}  // namespace fuzzing
