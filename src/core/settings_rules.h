// The storage rules shared by the settings exports.
#pragma once

#include <cstring>

// Stores at most `max` characters of `text` and a terminating NUL into `field`
// (which holds max + 1 bytes). Reads `text` only up to its terminator or `max`.
inline void storeText(char* field, int max, const char* text) {
    int n = 0;
    while (n < max && text[n] != '\0') ++n;
    std::memcpy(field, text, static_cast<std::size_t>(n));
    field[n] = '\0';
}
