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
#include "kv/kv_devices.h"
#include "kv/upper_writer_tmp.h"

// ---- the driver's frame areas ----

// A 1000-value write request takes about 5030 bytes and a 1000-value read answer 5001.
constexpr int kKvAreaSize = 8192;

struct KvAreas {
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

// The answer of a read of `values` values: RESULT_OK when it holds them all, the code of
// a 4-byte answer, RESULT_SHORT_RESPONSE when it holds fewer records. Records beyond
// `values` are ignored.
ResultCode kvCheckRecords(const std::uint8_t* answer, int count, int values, KvRecordForm form);

// Value `index` of an answer that kvCheckRecords accepted.
std::uint16_t kvRecordValue(const std::uint8_t* answer, int index, KvRecordForm form);

// ---- random read ----

// Number distance of neighbouring records of a type that one block read covers: a
// channel of relays (100 decimal, 16 hexadecimal), else 1.
std::int32_t kvRunStep(std::int32_t type);
