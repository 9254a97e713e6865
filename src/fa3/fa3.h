// The FA-M3 personal-computer link over the channel's socket, in ASCII or binary commands:
// the device table, the per-request limits, the request frames, the answer lengths and the
// answer check, and the seven operations of the driver.
//
// Frame building and answer checking are pure functions over a buffer; only the exchange
// and the operations touch the channel's socket.
#pragma once

#include <cstdint>

#include "core/answer.h"
#include "core/channel.h"
#include "core/receive.h"

// ---- coding of a channel ----

// What the requests of one operation are built with: the command set in use and the CPU
// number they address (1 to 4; an ASCII answer must carry it back).
struct Fa3Coding {
    bool ascii;
    std::uint8_t cpu;
};

// The channel's coding as its settings give it now (IsAscii, CPUNumber).
Fa3Coding fa3Coding(int ch);

// ---- devices ----

constexpr std::int32_t kFa3DeviceTypeCount = 21;

struct Fa3Device {
    char name[3];        // name of the ASCII commands
    std::uint16_t code;  // device code of the binary commands
};

extern const Fa3Device kFa3Devices[kFa3DeviceTypeCount];

// Types are compared as unsigned numbers: a negative type counts as above 20.
inline bool fa3ValidType(std::int32_t type) {
    return static_cast<std::uint32_t>(type) < static_cast<std::uint32_t>(kFa3DeviceTypeCount);
}
// Types 0 to 7 are bit devices: a word of such a device holds 16 consecutive bits.
inline bool fa3IsBitDevice(std::int32_t type) {
    return type >= 0 && type <= 7;
}
// Type 0 ("X", inputs) can be read but not written by the block and bit writes.
constexpr std::int32_t kFa3InputType = 0;

// ---- limits ----

constexpr int kFa3BlockWords = 64;     // words per block read or write request
constexpr int kFa3RandomRecords = 32;  // records per random read or write request
constexpr int kFa3BitsPerWord = 16;

// The highest address a request may carry: the host names devices with 32-bit signed
// numbers, and an address past them would wrap to a low device in a binary request.
constexpr std::int64_t kFa3MaxAddress = 0x7FFFFFFF;

// ---- requests ----

enum class Fa3Command : std::uint8_t {
    kBlockRead,
    kBlockWrite,
    kBitWrite,
    kRandomRead,
    kRandomWrite,
};

// The command byte of a binary request (its answer carries it + 0x80).
std::uint8_t fa3BinaryCommand(Fa3Command command);

// One record of a random request: a valid device type, its address and (for writes) its
// value.
struct Fa3Record {
    std::int32_t type;
    std::int32_t address;
    std::uint16_t value;
};

// Each builder writes one whole request from the first byte of `out` (of `capacity`
// bytes) and returns its length, or 0 when it does not fit. Types must be valid and
// addresses not negative; `n` words or records (1 to the request limit).
int fa3BuildBlockRead(std::uint8_t* out, int capacity, Fa3Coding coding, std::int32_t type,
                      std::int32_t address, int n);
int fa3BuildBlockWrite(std::uint8_t* out, int capacity, Fa3Coding coding, std::int32_t type,
                       std::int32_t address, int n, const std::uint16_t* values);
int fa3BuildBitWrite(std::uint8_t* out, int capacity, Fa3Coding coding, std::int32_t type,
                     std::int32_t address, bool on);
int fa3BuildRandomRead(std::uint8_t* out, int capacity, Fa3Coding coding, const Fa3Record* records,
                       int n);
int fa3BuildRandomWrite(std::uint8_t* out, int capacity, Fa3Coding coding, const Fa3Record* records,
                        int n);

// ---- answers ----

// How long the answer to a request of `n` words or records may be: the whole answer, and the
// range of lengths an error answer (or a data-less answer) takes. The ASCII random read has
// an empty range (maximum below minimum): its error answer is only taken once the time
// budget has run out.
struct Fa3AnswerLengths {
    int full;
    int minimum;
    int maximum;
};
Fa3AnswerLengths fa3AnswerLengths(Fa3Coding coding, Fa3Command command, int n);

// The receive's end rule for that answer: complete at its full length, an answer after the
// grace wait within the error range, and at exactly the range's ends when the time is up.
EndRule fa3EndRule(Fa3Coding coding, Fa3Command command, int n);

// Checks an answer of `count` bytes to `request` (as it was sent: the answer must carry its
// CPU digit, ASCII, or its command byte + 0x80, binary). Reads no byte at or past `count`.
// RESULT_OK: `out` is filled, its endCode the controller's error code (0 on success). An
// ASCII error code reads as two hexadecimal digits in an 8-character answer, else four; one
// that reads as 0 (or is not hexadecimal) is RESULT_BAD_RESPONSE, so that an error answer
// never counts as success. A binary error code is the status byte when the length field is
// 0, else the status byte in the high byte and the first detail byte in the low byte; when
// that detail byte did not arrive, RESULT_SHORT_RESPONSE. Any other malformed answer is
// RESULT_BAD_RESPONSE.
ResultCode fa3CheckAnswer(bool ascii, const std::uint8_t* request, const std::uint8_t* answer,
                          int count, Answer* out);

// Bytes (binary) or characters (ASCII) that `words` data words take in an answer.
inline int fa3DataSize(bool ascii, int words) {
    return words * (ascii ? 4 : 2);
}

// The `n` data words of an answer whose data begin at `data` into `out`: four hexadecimal
// characters each (read as the controller's fields are) or two bytes, high byte first.
void fa3DataWords(bool ascii, const std::uint8_t* data, int n, std::uint16_t* out);

// ---- exchange ----

// One request and its answer: discards stale input, sends the first `requestLength` bytes of
// sendBuffer, waits for the answer to a `command` request of `n` words or records, and
// checks it. A read (block or random) needs the data of its n words. On RESULT_OK
// *dataOffset is where those data begin in receiveBuffer; they arrived whole. Otherwise the
// result is a library code or the controller's error code.
ResultCode fa3Exchange(int ch, Fa3Coding coding, Fa3Command command, int requestLength, int n,
                       int* dataOffset);

// ---- operations ----

ResultCode fa3ReadDeviceBlock(int ch, std::int32_t type, std::int32_t address, std::int32_t count,
                              std::uint16_t* values, std::int32_t* done);
ResultCode fa3WriteDeviceBlock(int ch, std::int32_t type, std::int32_t address, std::int32_t count,
                               const std::uint16_t* values, std::int32_t* done);
// Writes one bit device: `on` sets it, otherwise it is reset.
ResultCode fa3WriteBit(int ch, bool on, std::int32_t type, std::int32_t address);
ResultCode fa3SetBitDevice(int ch, std::int32_t type, std::int32_t address, std::int32_t bit);
ResultCode fa3ResetBitDevice(int ch, std::int32_t type, std::int32_t address, std::int32_t bit);
ResultCode fa3ReverseBitDevice(int ch, std::int32_t type, std::int32_t address, std::int32_t bit);
ResultCode fa3ReadDeviceRandom(int ch, const PlcDeviceEntry* list, std::int32_t count,
                               std::uint16_t* values, std::int32_t* done);
ResultCode fa3WriteDeviceRandom(int ch, const PlcDeviceEntry* list, std::int32_t count,
                                const std::uint16_t* values, std::int32_t* done);

// The driver's entries, installed for PLCVender 3 with Protocol 5.
extern const DriverOps kFa3EthernetOps;
