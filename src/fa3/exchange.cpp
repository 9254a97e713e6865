// One FA-M3 request and its answer on the channel's socket.
#include <cstring>

#include "core/framelog.h"
#include "core/transport.h"
#include "fa3/fa3.h"

namespace {

constexpr int kPollMs = 100;
// Once an answer of an error length is in, a longer answer arriving in pieces gets this
// long before the short one is taken as complete.
constexpr int kGraceMs = 3;

// Waits for the answer within the channel's Timeout; returns the bytes received.
int receive(int ch, const Fa3AnswerLengths& lengths) {
    ChannelState& s = g_state[ch];
    std::memset(s.receiveBuffer, 0, sizeof s.receiveBuffer);
    int received = 0;
    int wait = kPollMs;
    bool grace = false;
    const std::int64_t budget = g_config[ch].Timeout;
    const std::uint32_t started = platTickMs();
    const auto inRange = [&] { return received >= lengths.minimum && received <= lengths.maximum; };
    for (;;) {
        const std::int64_t left = budget - static_cast<std::int64_t>(platTickMs() - started);
        const int ready = platSocketWaitReadable(
            s.socket, static_cast<int>(left < wait ? (left < 1 ? 1 : left) : wait));
        if (ready < 0) break;
        if (ready == 0) {
            if (grace && inRange()) break;
            wait = kPollMs;
        } else {
            const int got =
                platSocketRecv(s.socket, s.receiveBuffer + received, kBufferSize - received);
            if (got > 0) {
                received += got;
            } else if (g_config[ch].IsUDP == 0) {
                break;
            }
            if (received == lengths.full || received >= kBufferSize) break;
            grace = inRange();
            wait = grace ? kGraceMs : kPollMs;
        }
        if (budget - static_cast<std::int64_t>(platTickMs() - started) < 1) break;
    }
    logFrame(ch, false, received);
    return received;
}

}  // namespace

ResultCode fa3Exchange(int ch, Fa3Coding coding, Fa3Command command, int requestLength, int n,
                       int* dataOffset) {
    discardStaleInput(ch);
    const ResultCode sent = socketSend(ch, requestLength);
    if (sent != RESULT_OK) return sent;

    const Fa3AnswerLengths lengths = fa3AnswerLengths(coding, command, n);
    const int count = receive(ch, lengths);
    if (!fa3AnswerLengthAccepted(lengths, count)) {
        return count > 0 ? RESULT_SHORT_RESPONSE : RESULT_NO_RESPONSE;
    }
    const Fa3Answer answer = fa3CheckAnswer(coding, command, g_state[ch].receiveBuffer, count);
    switch (answer.verdict) {
        case Fa3Verdict::kBad:
            return RESULT_BAD_RESPONSE;
        case Fa3Verdict::kShort:
            return RESULT_SHORT_RESPONSE;
        case Fa3Verdict::kError:
            return answer.errorCode;
        case Fa3Verdict::kOk:
            break;
    }
    const bool reads = command == Fa3Command::kBlockRead || command == Fa3Command::kRandomRead;
    if (reads && !fa3DataArrived(coding, answer, count, n)) return RESULT_SHORT_RESPONSE;
    *dataOffset = answer.dataOffset;
    return RESULT_OK;
}
