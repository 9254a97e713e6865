// The MC operations, written once over a driver (a link, a device set and a limits table):
// block read and write, bit write, set, reset and invert of one bit, random read and write,
// and the split-transfer loop they share. McEntries turns a driver into the channel's
// DriverOps entries.
#pragma once

#include <cstdint>

#include "core/bit_ops.h"
#include "core/random_runs.h"
#include "mc/link.h"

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

// The `n` words of an answer's data at `data` into `out`, in one loop per coding.
using McWordsDecoder = void (*)(McCoding coding, const std::uint8_t* data, int n,
                                std::uint16_t* out);

// Moves `count` words in requests of at most `limit` words, each the link's header of
// `command` followed by `body`. A read passes `decode` and gets each answer's words into
// `values`; a write passes nullptr for both. *done (when given) counts the words moved so far.
// A request that does not fit the send buffer ends the transfer with RESULT_BAD_ARGUMENT.
ResultCode mcSplitTransfer(const McLink& link, int ch, McCoding coding, McCommand command,
                           std::int32_t count, int limit, const McRequestBody& body,
                           McWordsDecoder decode, std::uint16_t* values, std::int32_t* done);

// The link's coding of the channel, RESULT_NO_DRIVER when the link does not carry its Protocol.
ResultCode mcChannelCoding(const McDriver& d, int ch, McCoding* coding);

ResultCode mcBlockRead(const McDriver& d, int ch, std::int32_t type, std::int32_t start,
                       std::int32_t count, std::uint16_t* values, std::int32_t* done);
ResultCode mcBlockWrite(const McDriver& d, int ch, std::int32_t type, std::int32_t start,
                        std::int32_t count, const std::uint16_t* values, std::int32_t* done);
// One bit device set (`on`) or reset with a bit-unit write.
ResultCode mcBitWrite(const McDriver& d, int ch, bool on, std::int32_t type, std::int32_t number);
// A driver's own block read, block write and bit write, as the bit changes call them.
struct McBitEntries {
    BlockReadFn read;
    BlockWriteFn write;
    BitWriteFn writeBit;
};
// Set, reset or invert: bit devices through the bit write (invert after reading the word of
// 16 devices that holds the bit), word devices through a read, a change and a write back.
ResultCode mcChangeBit(const McDriver& d, const McBitEntries& e, int ch, BitChange change,
                       std::int32_t type, std::int32_t number, std::int32_t bit);
// Random read: one request per group of records, or on 1E and 1C runs of block reads with
// `read`, a word of a bit device holding 16 of them; `head` checks each run's first record.
ResultCode mcRandomRead(const McDriver& d, BlockReadFn read, std::int32_t (*step)(std::int32_t),
                        RecordCheck head, int ch, const PlcDeviceEntry* list, std::int32_t count,
                        std::uint16_t* values, std::int32_t* done);
// RESULT_BAD_DEVICE when the record's type has no device in the channel's field style.
ResultCode mcRunHeadDevice(const McDriver& d, int ch, const PlcDeviceEntry& head);
ResultCode mcRandomWrite(const McDriver& d, int ch, const PlcDeviceEntry* list, std::int32_t count,
                         const std::uint16_t* values, std::int32_t* done);

// The DriverOps entries of a driver. Buffer memory and the CPU model are the driver's own
// (MC Ethernet) or the shared not-supported entries.
template <const McDriver& D>
struct McEntries {
    static ResultCode readBlock(int ch, std::int32_t type, std::int32_t start, std::int32_t count,
                                std::uint16_t* values, std::int32_t* done) {
        return mcBlockRead(D, ch, type, start, count, values, done);
    }
    static ResultCode writeBlock(int ch, std::int32_t type, std::int32_t start, std::int32_t count,
                                 const std::uint16_t* values, std::int32_t* done) {
        return mcBlockWrite(D, ch, type, start, count, values, done);
    }
    static ResultCode writeBit(int ch, bool on, std::int32_t type, std::int32_t number,
                               std::int32_t) {
        return mcBitWrite(D, ch, on, type, number);
    }
    static constexpr McBitEntries kBits{readBlock, writeBlock, writeBit};
    static ResultCode setBit(int ch, std::int32_t type, std::int32_t number, std::int32_t bit) {
        return mcChangeBit(D, kBits, ch, BitChange::Set, type, number, bit);
    }
    static ResultCode resetBit(int ch, std::int32_t type, std::int32_t number, std::int32_t bit) {
        return mcChangeBit(D, kBits, ch, BitChange::Reset, type, number, bit);
    }
    static ResultCode reverseBit(int ch, std::int32_t type, std::int32_t number, std::int32_t bit) {
        return mcChangeBit(D, kBits, ch, BitChange::Invert, type, number, bit);
    }
    // Neighbouring records of a run: 16 numbers apart for a bit device, else 1.
    static std::int32_t runStep(std::int32_t type) {
        const McDevice* dev = mcSetDevice(*D.devices, type);
        return dev != nullptr && dev->bit ? 16 : 1;
    }
    static ResultCode runHead(int ch, const PlcDeviceEntry& head) {
        return mcRunHeadDevice(D, ch, head);
    }
    static ResultCode readRandom(int ch, const PlcDeviceEntry* list, std::int32_t count,
                                 std::uint16_t* values, std::int32_t* done) {
        return mcRandomRead(D, readBlock, runStep, runHead, ch, list, count, values, done);
    }
    static ResultCode writeRandom(int ch, const PlcDeviceEntry* list, std::int32_t count,
                                  const std::uint16_t* values, std::int32_t* done) {
        return mcRandomWrite(D, ch, list, count, values, done);
    }
    // The seven device entries with the given buffer-memory and CPU-model entries.
    static constexpr DriverOps ops(decltype(DriverOps::ReadBuffer) readBuffer,
                                   decltype(DriverOps::WriteBuffer) writeBuffer,
                                   decltype(DriverOps::GetCpuType) cpuType) {
        return DriverOps{
            .ReadDeviceBlock = readBlock,
            .WriteDeviceBlock = writeBlock,
            .SetBitDevice = setBit,
            .ResetBitDevice = resetBit,
            .ReverseBitDevice = reverseBit,
            .ReadDeviceRandom = readRandom,
            .WriteDeviceRandom = writeRandom,
            .ReadBuffer = readBuffer,
            .WriteBuffer = writeBuffer,
            .GetCpuType = cpuType,
        };
    }
};
