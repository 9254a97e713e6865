// The KV upper link: ASCII command lines ended by CR, answered by lines ended by CR LF,
// over a socket (protocol 4) or a COM port (protocol 11), with "CR" at the start and "CQ"
// at the end of a serial link.
//
// Requests are built and answers checked by pure functions over a buffer; the exchange
// and the operations work in the channel's own request and answer areas, which hold the
// largest request and answer of the table's maxima.
#pragma once

#include <cstdint>

#include "core/channel.h"
#include "core/framelog.h"
#include "core/receive.h"
#include "core/writer.h"
#include "kv/kv_devices.h"

// ---- the driver's frame areas ----

// A 1000-value write request takes about 5030 bytes and a 1000-value read answer 5001.
constexpr int kKvAreaSize = 8192;

static_assert(kKvAreaSize <= kLogFrameMax, "the frame log holds a whole request or answer");

struct alignas(kCacheLine) KvAreas {
    std::uint8_t request[kKvAreaSize];
    std::uint8_t answer[kKvAreaSize];
};

extern KvAreas g_kvAreas[kChannelCount];

// ---- limits ----

// Values per request of a type: the socket or the COM port maximum.
int kvMaxPoints(const KvDevice& device, bool ethernet);

// ---- requests (each ended by its CR) ----

// "RDS <mnemonic><number>.H <count>"
void kvPutReadBlock(FrameWriter& w, const KvDevice& device, std::int32_t number, int count);
// "WRS <mnemonic><number>.H <count>" and " %04X" for each value
void kvPutWriteBlock(FrameWriter& w, const KvDevice& device, std::int32_t number, int count,
                     const std::uint16_t* values);
// "WR <mnemonic><number> 1" (on) or "... 0"
void kvPutWriteBit(FrameWriter& w, const KvDevice& device, std::int32_t number, bool on);
// A bare command: "CR" (link start) or "CQ" (link end).
void kvPutCommand(FrameWriter& w, const char* command);

// ---- answers ----

// Bytes of an answer of two characters and CR LF: "OK", "CC", "CF" or an error code.
constexpr int kKvShortAnswerLength = 4;

// The controller's code in a 4-byte answer: its two characters read as a hexadecimal
// number as strtol reads them ("E1" is 0xE1, "E " is 0xE). Characters that read as 0 or
// less ("00", "--", "-1") carry no code: RESULT_BAD_RESPONSE.
ResultCode kvErrorCode(const std::uint8_t* answer);

// The answer of a write or of the link start or end: RESULT_OK when it is `expected` and
// CR LF, the code of another 4-byte answer, RESULT_SHORT_RESPONSE for any other length.
ResultCode kvCheckReply(const std::uint8_t* answer, int count, const char* expected);

// Characters of one read record of the form, separator included.
int kvRecordWidth(KvRecordForm form);

// The answer of a read of `values` values (of a ".H" request): RESULT_OK when it is exactly
// those records, each "XXXX" (Word) or "c,XXXX,XXXX" (the 12-character forms, c being 0 or
// 1) with upper-case hexadecimal digits, separated by one space, the last ended by CR LF;
// the code of a 4-byte answer; RESULT_SHORT_RESPONSE when it is shorter than the records;
// RESULT_BAD_RESPONSE for anything else (longer, a malformed record or separator, stray
// bytes), so that no value is ever taken from a line that is not the answer.
ResultCode kvCheckRecords(const std::uint8_t* answer, int count, int values, KvRecordForm form);

// The first `n` values of an answer that kvCheckRecords accepted, into `out`.
void kvRecordValues(const std::uint8_t* answer, int n, KvRecordForm form, std::uint16_t* out);

// ---- random read ----

// Number distance of neighbouring records of a type that one block read covers: a
// channel of relays (100 decimal, 16 hexadecimal), else 1.
std::int32_t kvRunStep(std::int32_t type);

// ---- the exchange ----

// An answer is complete once at least 3 bytes arrived and the last two are CR LF.
EndRule kvAnswerEnd();

// Protocol 4 runs over the channel's socket, protocol 11 over its COM port.
bool kvOverEthernet(int ch);

// A writer over the channel's request area, from its first byte.
FrameWriter kvRequestWriter(int ch);

// What a request expects back.
enum class KvReply : std::uint8_t {
    Records,      // a read's records (or a 4-byte error answer)
    Ok,           // "OK" after a write
    LinkStarted,  // "CC" after "CR"
    LinkEnded,    // "CF" after "CQ", awaited for at most 200 ms
};

// Sends the request written in the channel's request area and receives its answer into
// the answer area: the core's exchange (stale input discarded, send, receive within
// Timeout, check) on the channel's socket or COM port. RESULT_OK when the answer is the
// expected one (for Records: not a 4-byte answer; *answerLength, when given, is its
// length); the code of a 4-byte error answer; RESULT_SHORT_RESPONSE for a reply of another
// length; RESULT_NO_RESPONSE without a complete line; RESULT_SEND_ERROR or
// RESULT_COM_READ_ERROR from the carrier. A request that overflowed its area is refused
// with RESULT_BAD_ARGUMENT before anything is sent.
ResultCode kvExchange(int ch, const FrameWriter& request, KvReply reply, int* answerLength);

// The serial link's start ("CR", expecting "CC" within Timeout) and end ("CQ", expecting
// "CF" within 200 ms, its result not reported): the open and close hooks of protocol 11.
ResultCode kvOpenLink(int ch);
void kvCloseLink(int ch);

// ---- operations ----

// The one-bit write of a relay (types 0 to 5): "WR" with 1 (on) or 0.
ResultCode kvWriteBit(int ch, std::int32_t type, bool on, std::int32_t number);

ResultCode kvReadDeviceBlock(int ch, std::int32_t type, std::int32_t start, std::int32_t count,
                             std::uint16_t* values, std::int32_t* done);
ResultCode kvWriteDeviceBlock(int ch, std::int32_t type, std::int32_t start, std::int32_t count,
                              const std::uint16_t* values, std::int32_t* done);
ResultCode kvSetBitDevice(int ch, std::int32_t type, std::int32_t number, std::int32_t bit);
ResultCode kvResetBitDevice(int ch, std::int32_t type, std::int32_t number, std::int32_t bit);
ResultCode kvReverseBitDevice(int ch, std::int32_t type, std::int32_t number, std::int32_t bit);
ResultCode kvReadDeviceRandom(int ch, const PlcDeviceEntry* list, std::int32_t count,
                              std::uint16_t* values, std::int32_t* done);
ResultCode kvWriteDeviceRandom(int ch, const PlcDeviceEntry* list, std::int32_t count,
                               const std::uint16_t* values, std::int32_t* done);

// ---- the driver row's pieces ----

// The seven operations; the buffer-memory and CPU-model entries stay empty.
extern const DriverOps kKvUpperLinkOps;
// Protocol 11: the link start after the COM port opened, the link end before it closes.
extern const DriverHooks kKvUpperLinkSerialHooks;
