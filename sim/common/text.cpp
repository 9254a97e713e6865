/*
 * Cuts command lines into words, converts words to 32-bit numbers and turns bytes into hexadecimal
 * text and back. The number parsers share one digit loop, which takes its digit values from
 * hexDigit, as fromHex does. Parsers report failure by returning false, and no function keeps
 * state between calls.
 */
#include "common/text.h"

namespace sim {

std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

std::string joinWords(const std::vector<std::string>& words, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < words.size(); ++i) {
        // Tests the text so far, not the index, so leading empty words add no space: "" and "a"
        // give "a".
        if (!out.empty()) out.push_back(' ');
        out += words[i];
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

static bool parseBase(const std::string& word, unsigned base, std::uint32_t& out) {
    if (word.empty()) return false;
    std::uint64_t value = 0;
    for (char c : word) {
        int d = hexDigit(c);
        // hexDigit accepts A to F for either base; this comparison is what refuses 'A' (10) in a
        // decimal word.
        if (d < 0 || static_cast<unsigned>(d) >= base) return false;
        value = value * base + static_cast<unsigned>(d);
        // Checked after each digit, so the 64-bit value cannot overflow however long the word is:
        // 4294967295 passes, 4294967296 fails.
        if (value > 0xFFFFFFFFull) return false;
    }
    out = static_cast<std::uint32_t>(value);
    return true;
}

bool parseDecimal(const std::string& word, std::uint32_t& out) {
    return parseBase(word, 10, out);
}

bool parseHex(const std::string& word, std::uint32_t& out) {
    return parseBase(word, 16, out);
}

bool parseNumber(const std::string& word, std::uint32_t& out) {
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        return parseHex(word.substr(2), out);
    }
    return parseDecimal(word, out);
}

std::string toHex(const std::uint8_t* data, std::size_t n) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(kDigits[data[i] >> 4]);
        out.push_back(kDigits[data[i] & 0x0F]);
    }
    return out;
}

std::string toHex(const std::vector<std::uint8_t>& bytes) {
    return toHex(bytes.data(), bytes.size());
}

bool fromHex(const std::string& text, std::vector<std::uint8_t>& out) {
    if (text.size() % 2 != 0) return false;
    // From here a failure leaves the bytes decoded so far: "D0G1" returns false with D0 in out.
    out.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int hi = hexDigit(text[i]);
        int lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return true;
}

}  // namespace sim
