// How much one FINS request over Ethernet may carry. Bit limits are multiples of 16, so the
// next request of a bit block starts at bit 0 of the following word.
#pragma once

#include <cstdint>

struct FinsLimits {
    std::int32_t readBits;         // block read, bit types (points)
    std::int32_t readWords;        // block read, word types
    std::int32_t writeBits;        // block write, bit types (points)
    std::int32_t writeWords;       // block write, word types
    std::int32_t multipleRecords;  // multiple read, records per request
};

constexpr FinsLimits kFinsEthernetLimits = {
    .readBits = 1984,
    .readWords = 999,
    .writeBits = 1984,
    .writeWords = 996,
    .multipleRecords = 167,
};

constexpr int kFinsBitsPerWord = 16;
static_assert(kFinsEthernetLimits.readBits % kFinsBitsPerWord == 0);
static_assert(kFinsEthernetLimits.writeBits % kFinsBitsPerWord == 0);
