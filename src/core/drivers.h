// The driver selection table: one row per (PLCVender, Protocol) pair that has a driver.
#pragma once

#include "core/channel.h"

// The shared not-supported entries: they ignore their arguments and answer
// RESULT_NOT_SUPPORTED, with the busy mark and timing of the export around them.
extern const DriverOps kNotSupportedOps;

// Finds the row for a pair; null when the pair has no driver.
const DriverRow* findDriver(std::int32_t vendor, std::int32_t protocol);

// Test seam: replaces the selection table (null restores the built-in one).
void setDriverTableForTest(const DriverRow* rows, int count);
