// The driver selection table: one row per (PLCVender, Protocol) pair that has a driver.
#pragma once

#include "core/channel.h"

// The shared not-supported entries: they ignore their arguments and answer
// RESULT_NOT_SUPPORTED. Unlike an empty entry, the export runs its busy mark and timing
// around them. Drivers put them in the slots they do not offer.
ResultCode notSupportedReadBuffer(int ch, std::int32_t selector, std::int32_t module,
                                  std::int32_t start, std::int32_t count, std::uint16_t* values,
                                  std::int32_t* done);
ResultCode notSupportedWriteBuffer(int ch, std::int32_t selector, std::int32_t module,
                                   std::int32_t start, std::int32_t count,
                                   const std::uint16_t* values, std::int32_t* done);
ResultCode notSupportedCpuType(int ch, char* name, std::uint16_t* code);

// Finds the row for a pair; null when the pair has no driver.
const DriverRow* findDriver(std::int32_t vendor, std::int32_t protocol);

// Test seam: replaces the selection table (null restores the built-in one).
void setDriverTableForTest(const DriverRow* rows, int count);
