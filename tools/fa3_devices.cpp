// FA-M3 device names as people write them (D100, Y201, M35, TS5, D100.3), turned into the
// library's device types 0..20.
#include <cstring>

#include "cli.h"

namespace cli {

namespace {

// The FA-M3 device types 0..20 in order; types 0..7 are bit devices.
constexpr const char* kFa3Names[] = {"X", "Y", "I", "E", "M",  "TU", "CU", "L",  "D",  "B", "F",
                                     "R", "V", "Z", "W", "TS", "TP", "TI", "CS", "CP", "CI"};
constexpr int kFa3TypeCount = sizeof kFa3Names / sizeof kFa3Names[0];
constexpr int kFa3LastBitType = 7;

bool decimal(const std::string& text, long long limit, std::int32_t& out) {
    if (text.empty() || text.size() > 10) return false;
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > limit) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

std::string fa3NameList() {
    std::string names;
    for (int type = 0; type < kFa3TypeCount; ++type) {
        names += format("%s%s", type ? " " : "", kFa3Names[type]);
    }
    return "FA-M3 devices: " + names +
           " with a decimal number (bit devices X to L), a bit of a word as D100.3, or "
           "TYPE:ADDRESS with the type 0..20";
}

}  // namespace

bool fa3IsBitType(std::int32_t type) {
    return type >= 0 && type <= kFa3LastBitType;
}

bool parseFa3Device(const std::string& text, Device& out, std::string& error) {
    std::string word = text;
    for (char& c : word) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    std::string bitText;
    const std::size_t dot = word.find('.');
    const bool hasBit = dot != std::string::npos;
    if (hasBit) {
        bitText = word.substr(dot + 1);
        word = word.substr(0, dot);
    }
    // Two-letter names first, so that TS and CS win over a one-letter reading.
    for (int length = 2; length >= 1; --length) {
        for (int type = 0; type < kFa3TypeCount; ++type) {
            const char* name = kFa3Names[type];
            if (std::strlen(name) != static_cast<std::size_t>(length)) continue;
            if (word.compare(0, length, name) != 0) continue;
            std::int32_t number;
            if (!decimal(word.substr(length), 0x7FFFFFFF, number)) continue;
            out.type = type;
            out.address = number;
            out.bit = 0;
            out.hasBit = hasBit;
            if (!hasBit) return true;
            if (fa3IsBitType(type)) {
                error = "'" + text + "': " + name +
                        " is a bit device; name the device itself, as " + name + "201";
                return false;
            }
            if (!decimal(bitText, 15, out.bit)) {
                error = "'" + text + "': the bit of a word is 0..15, as D100.3";
                return false;
            }
            return true;
        }
    }
    error = "unknown device '" + text + "'; " + fa3NameList();
    return false;
}

std::string fa3DeviceName(std::int32_t type, std::int32_t address, int bit) {
    if (type < 0 || type >= kFa3TypeCount) {
        std::string name = format("%d:%d", type, address);
        if (bit >= 0) name += format(".%d", bit);
        return name;
    }
    std::string name = format("%s%d", kFa3Names[type], address);
    if (bit >= 0 && !fa3IsBitType(type)) name += format(".%d", bit & 15);
    return name;
}

}  // namespace cli
