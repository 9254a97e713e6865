// libFuzzer harness for the text-field readers: each one against the C library's
// conversion of a NUL-terminated copy of the field (the readers' former implementation),
// at every position of the input and every width from 0 to 10, so that the table decode
// keeps the blanks, signs, "0x" prefix and stop-at-the-first-non-digit rule to the bit.
// The block reader of four-digit words is held to the same conversion word by word, from
// every start and for every count that fits, and the four-digit word tests to a plain
// test of each character.
//
// Input: any bytes (the seeds are text answers of the families and odd fields).
//
// Build and run (from the source tree):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Iinclude -Isrc
//       fuzz/text_fields_fuzz.cpp src/core/text_fields.cpp -o text_fields_fuzz
//   mkdir -p /tmp/text_fields_corpus
//   ./text_fields_fuzz -max_len=64 /tmp/text_fields_corpus fuzz/corpus/text_fields
// Replay the corpus only: ./text_fields_fuzz fuzz/corpus/text_fields/*
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/text_fields.h"

namespace {

// What the readers did before: the C library on a copy of at most 8 characters.
struct Copy {
    char text[9] = {};
    Copy(const std::uint8_t* field, int width) {
        if (width > 8) width = 8;
        if (width > 0) std::memcpy(text, field, static_cast<std::size_t>(width));
    }
};

bool isDigitOf(std::uint8_t c, bool upperOnly) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (!upperOnly && c >= 'a' && c <= 'f');
}

// Four digits as one word, -1 when any character is not a digit.
int plainWord(const std::uint8_t* text, bool upperOnly) {
    for (int i = 0; i < 4; ++i) {
        if (!isDigitOf(text[i], upperOnly)) return -1;
    }
    return static_cast<int>(std::strtoul(Copy(text, 4).text, nullptr, 16));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    // Exactly the bytes given, so that a read past a field's width is caught at the end.
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size == 0 ? 1 : size]);
    if (size > 0) std::memcpy(bytes.get(), data, size);
    const int n = static_cast<int>(size);
    for (int at = 0; at <= n; ++at) {
        for (int width = 0; width <= 10 && width <= n - at; ++width) {
            const std::uint8_t* field = bytes.get() + at;
            const Copy copy(field, width);
            const auto hex = static_cast<std::uint32_t>(std::strtoul(copy.text, nullptr, 16));
            const auto signedHex = static_cast<std::int32_t>(std::strtol(copy.text, nullptr, 16));
            const auto dec = static_cast<std::int32_t>(std::strtol(copy.text, nullptr, 10));
            if (hexField(field, width) != hex) std::abort();
            if (signedHexField(field, width) != signedHex) std::abort();
            if (decField(field, width) != dec) std::abort();
        }
    }
    std::unique_ptr<std::uint16_t[]> words(new std::uint16_t[size / 4 + 1]);
    for (int at = 0; at < 4 && at <= n; ++at) {
        const int count = (n - at) / 4;
        for (int k = 0; k < count; ++k) {
            const std::uint8_t* word = bytes.get() + at + 4 * k;
            if (hexWordDigits(word) != plainWord(word, false)) std::abort();
            if (upperHexWordDigits(word) != plainWord(word, true)) std::abort();
            if (isUpperHexWord(word) != (plainWord(word, true) >= 0)) std::abort();
            const int plain = plainWord(word, false);
            if (plain >= 0 && hexWordOfDigits(word) != plain) std::abort();
        }
        // Every count from the same start, so that each split of the block into groups and
        // a remainder is met.
        for (int c = 0; c <= count; c = c < 12 || c == count ? c + 1 : count) {
            hexWords(bytes.get() + at, c, words.get());
            for (int k = 0; k < c; ++k) {
                const Copy copy(bytes.get() + at + 4 * k, 4);
                const auto expected = static_cast<std::uint16_t>(std::strtoul(copy.text, nullptr, 16));
                if (words[k] != expected) std::abort();
            }
        }
    }
    return 0;
}
