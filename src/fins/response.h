// Decoding FINS answers: the end-code rule, the answer check over UDP and TCP, the
// node-address answer and the walk through a multiple-read answer. Pure functions over the
// bytes received; every read stays inside the count received.
#pragma once

#include <cstdint>

#include "core/answer.h"
#include "core/channel.h"
#include "fins/link.h"

// Bits 6 and 7 of the end code's second byte report network relay and non-fatal CPU
// conditions; they do not make the command fail.
constexpr std::uint16_t kFinsEndCodeMask = 0xFF3F;

// The end code carried by the two bytes `high`, `low` of an answer.
constexpr std::uint16_t finsEndCode(std::uint8_t high, std::uint8_t low) {
    return static_cast<std::uint16_t>(((high << 8) | low) & kFinsEndCodeMask);
}

// The end code a FINS/TCP error notification reports in place of a controller's code.
constexpr std::uint16_t kFinsTcpErrorEndCode = 0xFFFF;

// Checks the `count` bytes of an answer. RESULT_OK: `answer` holds the end code and where
// the data lie (dataLength 0 when none came). RESULT_BAD_RESPONSE: malformed.
// RESULT_CONNECTION_CLOSED: a FINS/TCP error notification (endCode 0xFFFF); the caller
// must close the channel.
ResultCode finsCheckResponse(const std::uint8_t* bytes, int count, bool tcp, Answer& answer);

// Checks the answer to the node-address request. RESULT_OK with the client node, a
// nonzero FINS/TCP error code unchanged, or RESULT_BAD_RESPONSE.
ResultCode finsCheckNodeAnswer(const std::uint8_t* bytes, int count, std::uint8_t& node);

// Walks `records` elements of a multiple-read answer in a link's coding: each is the
// echoed area code and a value sized by that code. `length` counts characters on the line.
// Stores one value per element. RESULT_SHORT_RESPONSE when an element has no usable size
// or does not fit in `length`.
ResultCode finsWalkMultipleRead(const FinsCoding& coding, const std::uint8_t* data, int length,
                                int records, std::uint16_t* values);
// The same over binary bytes.
ResultCode finsWalkMultipleRead(const std::uint8_t* data, int length, int records,
                                std::uint16_t* values);
