// How much one FINS request may carry on each carrier. Bit limits are multiples of 16, so
// the next request of a bit block starts at bit 0 of the following word.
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

// Host Link carries every FINS byte as two characters, so its frames hold fewer points.
constexpr FinsLimits kFinsHostLinkLimits = {
    .readBits = 528,
    .readWords = 269,
    .writeBits = 528,
    .writeWords = 267,
    .multipleRecords = 135,
};

constexpr int kFinsBitsPerWord = 16;
static_assert(kFinsEthernetLimits.readBits % kFinsBitsPerWord == 0);
static_assert(kFinsEthernetLimits.writeBits % kFinsBitsPerWord == 0);
static_assert(kFinsHostLinkLimits.readBits % kFinsBitsPerWord == 0);
static_assert(kFinsHostLinkLimits.writeBits % kFinsBitsPerWord == 0);
