// The MC protocol over Ethernet: request headers of the 1E, 3E and 4E frames, the device
// table, the answer wait and check, and the ten operations of the driver.
//
// Frame building and answer checking are pure functions over a buffer; only the exchange
// and the operations touch the channel's socket.
#pragma once

#include <cstdint>

#include "core/answer.h"
#include "core/channel.h"
#include "core/text_fields.h"
#include "core/writer.h"

// ---- frame and code of a channel ----

enum class McFrame : std::uint8_t { k1E, k3E, k4E };

struct McCoding {
    McFrame frame;
    bool ascii;
};

// Protocol 0 is the 1E frame, 1 the 3E frame and any other value the 4E frame.
McCoding mcCoding(int ch);

// ---- request building ----

// A writer over the channel's sendBuffer from `pos` on.
FrameWriter mcWriterAt(int ch, int pos);

// Builds the request header for `command` (and, on 3E/4E, `subcommand` and the request
// data length) from the first byte of the channel's sendBuffer, after clearing the whole
// buffer. Returns the header length; *lengthOffset receives the position of the request
// data length field (0 on 1E, which has none).
int mcBuildHeader(int ch, std::uint16_t command, std::uint16_t subcommand,
                  std::uint16_t requestDataLength, int* lengthOffset);

// The header written into a buffer of kBufferSize bytes with explicit settings; mcBuildHeader is
// this on the channel's sendBuffer. `serialNumber` is read for 4E ASCII and set to 1 by 4E binary.
int mcWriteHeader(std::uint8_t* out, McCoding coding, const McConfig& mc,
                  std::uint16_t* serialNumber, std::uint16_t command, std::uint16_t subcommand,
                  std::uint16_t requestDataLength, int* lengthOffset);

// Writes the request data length of a request of `total` bytes into its header: everything
// after the length field counts. Does nothing on 1E.
void mcSetRequestLength(std::uint8_t* frame, McCoding coding, int lengthOffset, int total);

// ---- devices ----

constexpr std::int32_t kMcDeviceTypeCount = 28;

struct McDevice {
    char name[3];          // two-character name of 3E/4E ASCII requests
    std::uint8_t binary;   // one-byte code of 3E/4E binary requests
    bool bit;              // bit device (a word holds 16 of them)
    bool hex;              // numbers written in hexadecimal
    std::uint16_t code1E;  // code of 1E requests, 0 when the device has none
};

extern const McDevice kMcDevices[kMcDeviceTypeCount];

// Types are compared as unsigned numbers: a negative type counts as above 27.
inline bool mcValidType(std::int32_t type) {
    return static_cast<std::uint32_t>(type) < static_cast<std::uint32_t>(kMcDeviceTypeCount);
}
bool mcIsBitDevice(std::uint32_t type);
bool mcIsHexNumbered(std::uint32_t type);
bool mcHas1ECode(std::int32_t type);

// True when the number can be written in the device field of the coding: a
// decimal-numbered device above 999999 (after the 24-bit mask) does not fit the six digits
// of a 3E/4E ASCII field, and a wider field would name a different device.
bool mcDeviceNumberFits(McCoding coding, std::int32_t type, std::uint32_t number);

// Device field for a valid type (3E/4E: the low 24 bits of the number; 1E: all 32 bits).
void mcPutDeviceField(FrameWriter& w, McCoding coding, std::int32_t type, std::uint32_t number);
// Point count field of a request carrying `points` points (1E: at most 256).
void mcPutPointCount(FrameWriter& w, McCoding coding, int points);

enum class McOperation : std::uint8_t {
    kBlockRead,
    kBlockWrite,
    kRandomRead,
    kRandomWrite,
    kBuffer,
    kBitWrite,
};

// Points one request may carry; 0 when the operation is not possible with that frame and
// access station type (the 1E random read is made of block reads instead).
int mcPointsPerRequest(McOperation op, McFrame frame, std::int32_t accessStnType, bool bitDevice);

// ---- answers ----

// Fixed part of a positive answer of the coding (before the data).
int mcAnswerHeaderLength(McCoding coding);
// Lengths an error answer of the coding may have.
void mcErrorAnswerRange(McCoding coding, int* minimum, int* maximum);

// Checks an answer of `count` bytes to `request` (the 1E answer echoes the request's
// command). Returns false when it is malformed. Reads no byte at or past `count`.
bool mcCheckAnswer(McCoding coding, const std::uint8_t* answer, int count,
                   const std::uint8_t* request, int requestCount, Answer* out);

// The answer check of the exchange: mcCheckAnswer on the channel's receiveBuffer against
// its sendBuffer, RESULT_BAD_RESPONSE when malformed.
ResultCode mcCheckChannelAnswer(int ch, int count, Answer* out);

// One request and its answer: discards stale input, sends the first `requestLength` bytes
// of sendBuffer, waits for an answer carrying `dataWanted` bytes of data (0 for writes),
// and checks it. On RESULT_OK *dataOffset is where those data begin in receiveBuffer, and
// they arrived whole. `checkDataLength` also holds the answer's own length field to them.
ResultCode mcExchange(int ch, int requestLength, int dataWanted, int* dataOffset,
                      bool checkDataLength = true);

// Data bytes (binary) or characters (ASCII) of `words` words in an answer or request.
inline int mcWordDataSize(McCoding coding, int words) {
    return words * (coding.ascii ? 4 : 2);
}

// A device word of an answer's data: four hexadecimal characters or 16-bit little-endian.
std::uint16_t mcDataWord(McCoding coding, const std::uint8_t* data);
// A device word into a request: "%04X" or 16-bit little-endian.
void mcPutDataWord(FrameWriter& w, McCoding coding, std::uint16_t value);

// ---- split transfers ----

// Writes what follows the header in one request of a split transfer: the fields addressing
// `words` words, the first of them `first` words after the transfer's start, and for a write
// those words. Anything but RESULT_OK ends the transfer with that result before the request
// is sent.
// It refers to the caller's callable without copying it, so that a transfer allocates
// nothing; the callable must outlive the transfer (a lambda passed in the call does).
class McRequestBody {
public:
    template <typename F>
    McRequestBody(const F& body)  // NOLINT: converts any callable, as a function reference
        : body_(&body), call_([](const void* b, FrameWriter& w, std::int32_t first, int words) {
              return (*static_cast<const F*>(b))(w, first, words);
          }) {}
    ResultCode operator()(FrameWriter& w, std::int32_t first, int words) const {
        return call_(body_, w, first, words);
    }

private:
    const void* body_;
    ResultCode (*call_)(const void*, FrameWriter&, std::int32_t, int);
};

// One word of an answer's data.
using McWordDecoder = std::uint16_t (*)(McCoding coding, const std::uint8_t* data);

// Moves `count` words in requests of at most `limit` words, each the header of `command` and
// `subcommand` followed by `body`. A read passes `decode` and gets each answer's words into
// `values`; a write passes nullptr for both. *done (when given) counts the words moved so far.
// A request that does not fit the send buffer ends the transfer with RESULT_BAD_ARGUMENT.
ResultCode mcSplitTransfer(int ch, std::uint16_t command, std::uint16_t subcommand,
                           std::int32_t count, int limit, const McRequestBody& body,
                           McWordDecoder decode, std::uint16_t* values, std::int32_t* done);

// ---- operations ----

ResultCode mcReadDeviceBlock(int ch, std::int32_t type, std::int32_t start, std::int32_t count,
                             std::uint16_t* values, std::int32_t* done);
ResultCode mcWriteDeviceBlock(int ch, std::int32_t type, std::int32_t start, std::int32_t count,
                              const std::uint16_t* values, std::int32_t* done);
ResultCode mcWriteBit(int ch, bool on, std::int32_t type, std::int32_t number);
ResultCode mcSetBitDevice(int ch, std::int32_t type, std::int32_t number, std::int32_t bit);
ResultCode mcResetBitDevice(int ch, std::int32_t type, std::int32_t number, std::int32_t bit);
ResultCode mcReverseBitDevice(int ch, std::int32_t type, std::int32_t number, std::int32_t bit);
ResultCode mcReadDeviceRandom(int ch, const PlcDeviceEntry* list, std::int32_t count,
                              std::uint16_t* values, std::int32_t* done);
ResultCode mcWriteDeviceRandom(int ch, const PlcDeviceEntry* list, std::int32_t count,
                               const std::uint16_t* values, std::int32_t* done);

constexpr std::int32_t kMcBufferModuleCount = 90;
extern const std::uint32_t mcBufferBaseTable[kMcBufferModuleCount];

ResultCode mcReadBuffer(int ch, std::int32_t selector, std::int32_t module, std::int32_t start,
                        std::int32_t count, std::uint16_t* values, std::int32_t* done);
ResultCode mcWriteBuffer(int ch, std::int32_t selector, std::int32_t module, std::int32_t start,
                         std::int32_t count, const std::uint16_t* values, std::int32_t* done);
ResultCode mcGetCpuType(int ch, char* name, std::uint16_t* code);

// The driver's entries, installed for PLCVender 0 with Protocol 0, 1 and 2.
extern const DriverOps kMcEthernetOps;
