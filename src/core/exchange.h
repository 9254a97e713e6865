// One request and its answer, the sequence every family runs per request: discard stale
// input, send over the channel's transport, receive, map a receive without an answer to
// the family's code, check, end code, data arrived.
#pragma once

#include "core/answer.h"
#include "core/receive.h"

// Maps a receive that brought no answer (its code is not RESULT_OK) to the operation's
// result.
using ReceiveFailureMap = ResultCode (*)(const ReceiveResult& received);

// RESULT_SHORT_RESPONSE when at least one byte arrived, RESULT_NO_RESPONSE when none did:
// the receive's own code is not passed on (MC, FINS, FA-M3, MC serial).
ResultCode shortOrNoResponse(const ReceiveResult& received);
// The receive's own code unchanged (text links whose receive reports its failure).
ResultCode receiveCodeAsIs(const ReceiveResult& received);

// Checks the answer of `count` bytes in the channel's receiveBuffer (the request still
// lies in its sendBuffer). RESULT_OK: well formed, `out` filled. Any other code is the
// request's result unchanged: RESULT_BAD_RESPONSE for a malformed answer, or a family's
// own code; RESULT_CONNECTION_CLOSED also closes the channel.
using AnswerCheck = ResultCode (*)(int ch, int count, Answer* out);

// Where a request is sent from and its answer received into, when a driver's frames
// outgrow the channel's 4096-byte sendBuffer and receiveBuffer: areas of the driver's own,
// from which the frame log then reads. The answer check reads the answer from there.
struct FrameAreas {
    std::uint8_t* request;
    int requestCapacity;
    std::uint8_t* answer;
    int answerCapacity;
};

// What a driver fills per request.
struct ExchangeSpec {
    int requestLength;  // bytes of sendBuffer (or of areas->request), from its first, to send
    EndRule end;        // when the answer is complete
    AnswerCheck check;  // required
    ReceiveFailureMap mapFailure = shortOrNoResponse;
    int dataWanted = 0;  // bytes or characters of data a read needs; 0 for writes
    // Also hold the answer's own data length to `dataWanted`, not only the bytes received.
    bool checkDataLength = true;
    int budgetMs = 0;  // the receive's time budget, usually the channel's Timeout
    const SerialReceiveRules* serialRules = nullptr;  // COM port only; may be null
    const FrameAreas* areas = nullptr;  // null: the channel's sendBuffer and receiveBuffer
};

// Runs one request on the channel's transport (named by its driver row). Returns RESULT_OK
// with `answer` filled and its `dataWanted` data arrived from answer->dataOffset on;
// otherwise the send's RESULT_SEND_ERROR, the mapped receive failure, the check's code, the
// controller's nonzero end code (zero-extended), or RESULT_SHORT_RESPONSE when the data did
// not arrive. `answer` is zero when the check did not run.
ResultCode exchange(int ch, const ExchangeSpec& spec, Answer* answer);
