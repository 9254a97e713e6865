// libFuzzer harness for the text-field readers: each one against the C library's
// conversion of a NUL-terminated copy of the field (the readers' former implementation),
// at every position of the input and every width from 0 to 10, so that the table decode
// keeps the blanks, signs, "0x" prefix and stop-at-the-first-non-digit rule to the bit.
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
    return 0;
}
