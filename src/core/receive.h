// Waiting for an answer: one socket receive and one serial receive, each driven by a small
// pure end rule and a time budget given by the caller. Neither knows any protocol.
#pragma once

#include <cstdint>

#include "core/channel.h"

// What an end rule makes of the bytes received so far.
enum class EndVerdict : std::uint8_t {
    More,        // not an answer yet: wait for more
    Acceptable,  // wait for more, but when the budget runs out these bytes are an answer
    Plausible,   // an answer unless more bytes follow within the grace wait
    Complete,    // the answer is whole: stop at once
    Failed,      // these bytes can never become an answer: stop at once
};

// A small pure rule judged on (bytes, count) after every read. It allocates nothing and
// holds a function and a few numbers; the core's rules below say what the numbers mean, a
// family's own rule may use them as it likes. A judge reads no byte at or past `count`
// and may be called with any count from 0 to the buffer's size, also with the same bytes
// again.
struct EndRule {
    EndVerdict (*judge)(const EndRule& rule, const std::uint8_t* bytes, int count);
    int full;
    int minimum;
    int maximum;
    int flags;
};

inline EndVerdict judgeEnd(const EndRule& rule, const std::uint8_t* bytes, int count) {
    return rule.judge(rule, bytes, count);
}

// Complete at `full` bytes; Plausible from `minimum` to `maximum` bytes (an error answer
// whose length is known only as a range). A range whose maximum lies below its minimum is
// empty, yet exactly `minimum` or `maximum` bytes are Acceptable.
EndRule fullOrRangeRule(int full, int minimum, int maximum);
// Complete at `full` bytes; Plausible at exactly `first` or `second` bytes (an answer
// without data, or a bare transport header that carries an error notification).
EndRule fullOrLengthsRule(int full, int first, int second);
// Complete once at least `minimum` bytes arrived and the last two are `a`, `b` (an answer
// line ended by CR LF, a text frame ended by "*" CR).
EndRule endsWithRule(std::uint8_t a, std::uint8_t b, int minimum);

// How a receive ended. `count` bytes lie in the buffer from its first byte, whatever the
// code.
struct ReceiveResult {
    // RESULT_OK: an answer (Complete, or Plausible/Acceptable when the wait ended);
    // RESULT_NO_RESPONSE: no answer within the budget, the buffer filled, the connection
    // closed or the wait failed; RESULT_BAD_RESPONSE: the end rule or the start check
    // refused the bytes; RESULT_COM_READ_ERROR: reading the port failed.
    ResultCode code;
    int count;
    // The peer closed or reset the stream (a readable TCP socket with nothing to read).
    bool closed;
};

// The socket and the clock the socket receive runs on; the channel's receive passes the
// platform's, tests a scripted peer and a fake clock.
struct SocketSeam {
    // 1 readable, 0 nothing within `waitMs`, -1 the wait itself failed.
    int (*waitReadable)(void* context, int waitMs);
    // Bytes received (>0); 0 or -1 when the call brought nothing.
    int (*recv)(void* context, std::uint8_t* buffer, int length);
    std::uint32_t (*tickMs)(void* context);
    void* context;
    // The wait and the receive in one: bytes received (>0), 0 nothing within `waitMs`,
    // -1 the wait itself failed, -2 readable with nothing to give. When null, the receive
    // waits with waitReadable and then receives with recv, to the same effect.
    int (*recvWait)(void* context, std::uint8_t* buffer, int length, int waitMs) = nullptr;
};

// Wait step of the socket receive, and the grace after a Plausible verdict.
constexpr int kSocketWaitStepMs = 100;
constexpr int kReceiveGraceMs = 3;

// The socket receive into `buffer` (of `capacity` bytes, not cleared here). Waits for
// readability in steps of at most 100 ms clamped to what is left of the budget, the budget
// measured from the start; a budget below one step still gets one full step (a zero
// Timeout waits one poll). After each receive the rule is judged: Complete ends it;
// Plausible starts a 3 ms grace, and the grace ends it as an answer when it passes
// without more bytes or when the socket turns readable again with nothing to add; a
// stream socket (`stream`) that is readable with nothing to read counts as closed and
// ends it at once; a full buffer ends it; a failed wait ends it.
ReceiveResult receiveFromSocket(const SocketSeam& seam, bool stream, std::uint8_t* buffer,
                                int capacity, const EndRule& rule, int budgetMs);

// The channel's socket receive: clears receiveBuffer, receives into it from its first byte
// on the channel's socket (a stream when IsUDP is 0) within `budgetMs`, and logs a Recv
// record of what arrived (nothing when nothing did).
ReceiveResult socketReceive(int ch, const EndRule& rule, int budgetMs);
// The same into `buffer` of `capacity` bytes (a driver's own answer area), cleared first.
ReceiveResult socketReceiveInto(int ch, std::uint8_t* buffer, int capacity, const EndRule& rule,
                                int budgetMs);

// The COM port and the clock the serial receive runs on.
struct SerialSeam {
    int (*bytesWaiting)(void* context);  // bytes in the input queue, -1 when it cannot tell
    int (*read)(void* context, std::uint8_t* buffer, int length);  // bytes read, -1 failure
    // Returns when input arrives or `waitMs` passed; never spins.
    void (*waitInput)(void* context, int waitMs);
    void (*sleepMs)(void* context, int ms);
    std::uint32_t (*tickMs)(void* context);
    void* context;
    // What waits (at most `length` bytes) read in one: bytes read, 0 nothing, -1 failure or
    // cannot tell, as bytesWaiting and then read would give. When null, the receive asks
    // bytesWaiting and reads that many.
    int (*readWaiting)(void* context, std::uint8_t* buffer, int length) = nullptr;
    // The wait and the read in one: waits for input at most `waitMs` (0: not at all) and
    // reads what waits, at most `length` bytes: bytes read, 0 nothing, -1 failure. It may
    // return with nothing before `waitMs` passed; it returns at once on input and never
    // spins. When null, the receive waits with waitInput and then reads as above.
    int (*readWithin)(void* context, std::uint8_t* buffer, int length, int waitMs) = nullptr;
};

// A family's check of the first byte of an answer, once its time has come.
enum class StartVerdict : std::uint8_t { Undecided, Passed, Failed };

// What a family adds to the serial receive. Both parts are optional.
struct SerialReceiveRules {
    // Called while the answer is incomplete, once `startCheckAfterMs` have passed since the
    // start, until it gives a decision: Passed is not asked again, Failed ends the receive
    // with RESULT_BAD_RESPONSE, Undecided asks again after the next read.
    StartVerdict (*startCheck)(const std::uint8_t* bytes, int count) = nullptr;
    int startCheckAfterMs = 0;
};

// The serial receive into `buffer` (of `capacity` bytes, not cleared here). A budget of 0
// or less reads nothing. Each round reads exactly what waits in the input queue (at most
// the room left), judges the rule, runs the start check, and then waits for input (never
// spinning) at most until the budget or the start check is due. A Plausible verdict gets
// one single grace sleep of 3 ms per receive: Plausible again after it is an answer. A
// full buffer ends it; a failed read ends it with RESULT_COM_READ_ERROR.
ReceiveResult receiveFromSerial(const SerialSeam& seam, std::uint8_t* buffer, int capacity,
                                const EndRule& rule, const SerialReceiveRules* rules, int budgetMs);

// The channel's serial receive: clears receiveBuffer, receives into it on the channel's
// COM port within `budgetMs` and logs a Recv record of what arrived. `rules` may be null.
ReceiveResult serialReceive(int ch, const EndRule& rule, const SerialReceiveRules* rules,
                            int budgetMs);
// The same into `buffer` of `capacity` bytes (a driver's own answer area), cleared first.
ReceiveResult serialReceiveInto(int ch, std::uint8_t* buffer, int capacity, const EndRule& rule,
                                const SerialReceiveRules* rules, int budgetMs);
