// The MC protocol drivers: everything of src/mc in one include, for the drivers' own entry
// lists and for tests. The pieces, by concern:
//   mc/coding.h      envelopes (1E, 3E, 4E, 1C to 4C), ASCII or binary, field styles
//   mc/devices.h     device sets (the MC set among them), device fields and counts
//   mc/link.h        what a link, a limits table and a driver are
//   mc/operations.h  the operations, written once over a driver
//   mc/ethernet.h    the Ethernet link and the MC Ethernet driver
//   mc/serial.h      the serial link and the MC serial driver
#pragma once

#include <cstdint>

#include "mc/coding.h"
#include "mc/devices.h"
#include "mc/ethernet.h"
#include "mc/link.h"
#include "mc/operations.h"
#include "mc/serial.h"

// ---- the MC Ethernet driver's entries (PLCVender 0 with Protocol 0, 1 and 2) ----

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

extern const DriverOps kMcEthernetOps;
