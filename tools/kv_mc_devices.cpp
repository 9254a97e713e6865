// KV device names on channels that reach KV controllers through the MC protocol: the KV
// mnemonics the KV MC drivers offer, each numbered as its MC device is (R1F0 is X 1F0, ZF
// in hexadecimal over Ethernet where it is ZR, in decimal over the serial line where it is R
// from 100000).
#include <cctype>
#include <cstring>

#include "cli.h"

namespace cli {

namespace {

struct KvMcName {
    const char* name;
    std::int32_t type;
    bool bit;
    bool hexEthernet;
    bool hexSerial;
};
constexpr KvMcName kKvMcNames[] = {
    {"R", 0, true, true, true},      {"B", 1, true, true, true},
    {"MR", 2, true, false, false},   {"LR", 3, true, false, false},
    {"CR", 4, true, true, true},     {"DM", 6, false, false, false},
    {"EM", 7, false, false, false},  {"FM", 8, false, false, false},
    {"ZF", 9, false, true, false},   {"W", 10, false, true, true},
    {"T", 13, true, false, false},   {"TC", 14, false, false, false},
    {"C", 16, true, false, false},   {"CC", 17, false, false, false},
    {"CM", 26, false, false, false},
};

bool serial(Notation n) {
    return n == Notation::KvMcSerial;
}

const KvMcName* byType(std::int32_t type) {
    for (const KvMcName& d : kKvMcNames) {
        if (d.type == type) return &d;
    }
    return nullptr;
}

bool hexNumbered(Notation n, const KvMcName& d) {
    return serial(n) ? d.hexSerial : d.hexEthernet;
}

bool digits(const std::string& text, int base, std::int32_t& out) {
    if (text.empty() || text.size() > 10) return false;
    long long value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return false;
        }
        value = value * base + digit;
        if (value > 0x7FFFFFFF) return false;
    }
    out = static_cast<std::int32_t>(value);
    return true;
}

std::string nameList(Notation n) {
    std::string names, hex;
    for (const KvMcName& d : kKvMcNames) {
        names += names.empty() ? "" : " ";
        names += d.name;
        if (hexNumbered(n, d)) {
            hex += hex.empty() ? "" : " ";
            hex += d.name;
        }
    }
    return std::string("KV devices through MC") + (serial(n) ? " 1C" : " 3E/4E") + ": " + names +
           " (numbered in hexadecimal: " + hex +
           "), a bit of a word as DM100.F, or TYPE:ADDRESS with the KV type 0..27";
}

}  // namespace

bool parseKvMcDevice(Notation n, const std::string& text, Device& out, std::string& error) {
    std::string word = text;
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string bitText;
    const std::size_t dot = word.find('.');
    const bool hasBit = dot != std::string::npos;
    if (hasBit) {
        bitText = word.substr(dot + 1);
        word = word.substr(0, dot);
    }
    // Two-letter names first, so that MR, CR and CM win over R and C.
    for (std::size_t length = 2; length >= 1; --length) {
        for (const KvMcName& d : kKvMcNames) {
            if (std::strlen(d.name) != length || word.compare(0, length, d.name) != 0) continue;
            std::int32_t number;
            if (!digits(word.substr(length), hexNumbered(n, d) ? 16 : 10, number)) continue;
            out.type = d.type;
            out.address = number;
            out.bit = 0;
            out.hasBit = hasBit;
            if (!hasBit) return true;
            std::int32_t bit;
            if (d.bit) {
                error = "'" + text + "': " + d.name + " is a bit device; name the device itself";
                return false;
            }
            if (bitText.size() != 1 || !digits(bitText, 16, bit)) {
                error = "'" + text + "': the bit of a word is one hexadecimal digit 0..F";
                return false;
            }
            out.bit = bit;
            return true;
        }
    }
    error = "unknown device '" + text + "'; " + nameList(n);
    return false;
}

bool kvMcIsBitType(std::int32_t type) {
    const KvMcName* d = byType(type);
    return d != nullptr && d->bit;
}

std::string kvMcDeviceName(Notation n, std::int32_t type, std::int32_t address, int bit) {
    const KvMcName* d = byType(type);
    if (d == nullptr || address < 0) {
        std::string name = format("%d:%d", type, address);
        if (bit >= 0) name += format(".%d", bit);
        return name;
    }
    std::string name = format(hexNumbered(n, *d) ? "%s%X" : "%s%d", d->name, address);
    if (bit >= 0 && !d->bit) name += format(".%X", bit & 15);
    return name;
}

}  // namespace cli
