// The seven FINS operations, written once over a FINS link: block read and write, the
// single-bit write, bit inversion, the multiple read and the random write. A driver is a
// link chosen per channel; FinsCarrier turns it into the driver's entry table.
#pragma once

#include <cstdint>

#include "core/bit_ops.h"
#include "core/random_runs.h"
#include "fins/link.h"

ResultCode finsReadBlock(const FinsLink& link, int ch, std::int32_t type, std::int32_t address,
                         std::int32_t count, std::uint16_t* values, std::int32_t* done);
ResultCode finsWriteBlock(const FinsLink& link, int ch, std::int32_t type, std::int32_t address,
                          std::int32_t count, const std::uint16_t* values, std::int32_t* done);
// Writes one bit of a bit device: `value` 1 sets it, 0 resets it.
ResultCode finsWriteBitOver(const FinsLink& link, int ch, std::uint8_t value, std::int32_t type,
                            std::int32_t address, std::int32_t bit);
ResultCode finsReadRandom(const FinsLink& link, int ch, const PlcDeviceEntry* list,
                          std::int32_t count, std::uint16_t* values, std::int32_t* done);

// Whether the single-bit write serves a device type (bit types other than the two that
// share an area code).
bool finsBitWriteServes(std::int32_t type);
// The random write writes whole words: each record must name a word area.
ResultCode finsCheckWordRecord(int ch, const PlcDeviceEntry& record);
// Bit inversion: the word twin of the bit type is read with `read`, the inverse bit
// written with `write`. A type or address the bit write refuses sends nothing.
ResultCode finsReverseBit(int ch, BlockReadFn read, BitWriteFn write, std::int32_t type,
                          std::int32_t address, std::int32_t bit);

// The driver entries of the FINS operations over the link `LinkOf` gives for a channel.
template <const FinsLink& (*LinkOf)(int ch)>
struct FinsCarrier {
    static ResultCode readBlock(int ch, std::int32_t type, std::int32_t address, std::int32_t count,
                                std::uint16_t* values, std::int32_t* done) {
        return finsReadBlock(LinkOf(ch), ch, type, address, count, values, done);
    }
    static ResultCode writeBlock(int ch, std::int32_t type, std::int32_t address,
                                 std::int32_t count, const std::uint16_t* values,
                                 std::int32_t* done) {
        return finsWriteBlock(LinkOf(ch), ch, type, address, count, values, done);
    }
    static ResultCode writeBit(int ch, bool on, std::int32_t type, std::int32_t address,
                               std::int32_t bit) {
        return finsWriteBitOver(LinkOf(ch), ch, on ? 1 : 0, type, address, bit);
    }
    static ResultCode setBit(int ch, std::int32_t type, std::int32_t address, std::int32_t bit) {
        return writeBit(ch, true, type, address, bit);
    }
    static ResultCode resetBit(int ch, std::int32_t type, std::int32_t address, std::int32_t bit) {
        return writeBit(ch, false, type, address, bit);
    }
    static ResultCode reverseBit(int ch, std::int32_t type, std::int32_t address,
                                 std::int32_t bit) {
        return finsReverseBit(ch, readBlock, writeBit, type, address, bit);
    }
    static ResultCode readRandom(int ch, const PlcDeviceEntry* list, std::int32_t count,
                                 std::uint16_t* values, std::int32_t* done) {
        return finsReadRandom(LinkOf(ch), ch, list, count, values, done);
    }
    static ResultCode writeRandom(int ch, const PlcDeviceEntry* list, std::int32_t count,
                                  const std::uint16_t* values, std::int32_t* done) {
        return writeRandomAsSingles(ch, writeBlock, finsCheckWordRecord, list, count, values, done);
    }

    // FINS has no buffer-memory or CPU-model operations: those exports answer
    // "not supported".
    static constexpr DriverOps ops = {
        .ReadDeviceBlock = readBlock,
        .WriteDeviceBlock = writeBlock,
        .SetBitDevice = setBit,
        .ResetBitDevice = resetBit,
        .ReverseBitDevice = reverseBit,
        .ReadDeviceRandom = readRandom,
        .WriteDeviceRandom = writeRandom,
        .ReadBuffer = nullptr,
        .WriteBuffer = nullptr,
        .GetCpuType = nullptr,
    };
};
