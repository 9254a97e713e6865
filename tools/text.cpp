/*
 * Turns values into text and command words into numbers, and writes the tool's output lines. The
 * formatter builds strings of any length and also supplies the JSON escapes. The 16-bit parser
 * handles binary itself and leaves decimal and hex to the general integer parser. Both parsers
 * return false on bad input and leave the output argument untouched.
 */
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "cli.h"

namespace cli {

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // Measuring uses up an argument list, so the first pass gets a copy and the second the
    // original.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        // The extra byte holds the terminator vsnprintf writes; the last resize drops it.
        out.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, args);
        out.resize(static_cast<std::size_t>(n));
    }
    va_end(args);
    return out;
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    // Unsigned bytes keep values from 0x80 up positive, so they reach the escape branch instead of
    // looking like control characters.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            out += format("\\u%04x", c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

bool parseInteger(const std::string& word, long long& out) {
    if (word.empty()) return false;
    std::size_t i = 0;
    bool negative = false;
    if (word[0] == '-' || word[0] == '+') {
        negative = word[0] == '-';
        i = 1;
    }
    int base = 10;
    // Needs a digit after the prefix; a bare "0x" stays decimal and fails at the x.
    if (word.size() > i + 2 && word[i] == '0' && (word[i + 1] == 'x' || word[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= word.size()) return false;
    unsigned long long value = 0;
    for (; i < word.size(); ++i) {
        char c = word[i];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return false;
        }
        value = value * base + digit;
        // Checking after each digit keeps the next multiplication far from 64-bit overflow.
        if (value > 0xFFFFFFFFull) return false;
    }
    out = negative ? -static_cast<long long>(value) : static_cast<long long>(value);
    return true;
}

bool parseValue(const std::string& word, std::uint16_t& out) {
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'b' || word[1] == 'B')) {
        // Two prefix characters plus at most sixteen digits.
        if (word.size() > 18) return false;
        unsigned value = 0;
        for (std::size_t i = 2; i < word.size(); ++i) {
            if (word[i] != '0' && word[i] != '1') return false;
            value = value * 2 + (word[i] - '0');
        }
        out = static_cast<std::uint16_t>(value);
        return true;
    }
    long long value;
    // Accepts signed and unsigned 16-bit ranges together, so -1 and 65535 both store 0xFFFF.
    if (!parseInteger(word, value) || value < -32768 || value > 0xFFFF) return false;
    out = static_cast<std::uint16_t>(value);
    return true;
}

void printLine(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::vprintf(fmt, args);
    va_end(args);
    std::fputc('\n', stdout);
}

void printError(const char* fmt, ...) {
    // Flushing first keeps earlier output ahead of the error when both streams share a terminal.
    std::fflush(stdout);
    va_list args;
    va_start(args, fmt);
    std::fputs("plcwire: ", stderr);
    std::vfprintf(stderr, fmt, args);
    va_end(args);
    std::fputc('\n', stderr);
}

}  // namespace cli
