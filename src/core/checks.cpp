// Sum and exclusive-OR check codes.
#include "core/checks.h"

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";
}

std::uint8_t sum8(const std::uint8_t* bytes, int count) {
    unsigned sum = 0;
    for (int i = 0; i < count; ++i) sum += bytes[i];
    return static_cast<std::uint8_t>(sum);
}

std::uint8_t xor8(const std::uint8_t* bytes, int count) {
    std::uint8_t code = 0;
    for (int i = 0; i < count; ++i) code = static_cast<std::uint8_t>(code ^ bytes[i]);
    return code;
}

void putCheckText(std::uint8_t* out, std::uint8_t code) {
    out[0] = static_cast<std::uint8_t>(kHexDigits[code >> 4]);
    out[1] = static_cast<std::uint8_t>(kHexDigits[code & 0xF]);
}

bool checkTextMatches(const std::uint8_t* text, std::uint8_t code) {
    std::uint8_t expected[2];
    putCheckText(expected, code);
    return text[0] == expected[0] && text[1] == expected[1];
}
