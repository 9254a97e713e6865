// One bit of a word or of a bit device, changed over a driver's own block read, block write
// and bit write. The read and the write are separate requests: nothing keeps the controller
// from changing the word in between.
#pragma once

#include <cstdint>

#include "core/channel.h"

// A driver's block read and block write, as its DriverOps entries take them.
using BlockReadFn = ResultCode (*)(int ch, std::int32_t type, std::int32_t address,
                                   std::int32_t count, std::uint16_t* values, std::int32_t* done);
using BlockWriteFn = ResultCode (*)(int ch, std::int32_t type, std::int32_t address,
                                    std::int32_t count, const std::uint16_t* values,
                                    std::int32_t* done);
// A driver's write of one bit device: `on` sets it, otherwise resets it. `bit` is the
// caller's bit number, for drivers whose bit write carries one.
using BitWriteFn = ResultCode (*)(int ch, bool on, std::int32_t type, std::int32_t address,
                                  std::int32_t bit);

enum class BitChange : std::uint8_t { Set, Reset, Invert };

// The word `word` with bit (bit AND 15) set, cleared or inverted.
std::uint16_t changeBit(std::uint16_t word, std::int32_t bit, BitChange change);

// Read-change-write of bit (bit AND 15) of the word at (type, address): a block read of one
// word, then a block write of the changed word. The first failure is returned unchanged;
// a failed read writes nothing.
ResultCode changeBitInWord(int ch, BlockReadFn read, BlockWriteFn write, std::int32_t type,
                           std::int32_t address, std::int32_t bit, BitChange change);

// Where the state of a bit device is read from: the word at (readType, readAddress) holds
// it as bit (readBit AND 15).
struct BitSource {
    std::int32_t readType;
    std::int32_t readAddress;
    std::int32_t readBit;
};

// Reverse of a bit device: reads one word at `source` with the block read, then writes the
// inverse of its bit with the bit write at (type, address, bit). The first failure is
// returned unchanged; a failed read writes nothing.
ResultCode reverseBitDevice(int ch, BlockReadFn read, BitWriteFn write, const BitSource& source,
                            std::int32_t type, std::int32_t address, std::int32_t bit);
