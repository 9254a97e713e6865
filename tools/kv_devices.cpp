// KV device names (DM100, R1000, B1F0, MR100, DM100.H, DM100.F) turned into the library's
// KV device types, from the library's own KV device table (a header of constants).
#include <cctype>
#include <cstring>

// By its path from here: the simulator's folder, also on the include path, has a
// kv/kv_devices.h of its own.
#include "../src/kv/kv_devices.h"
#include "cli.h"

namespace cli {

namespace {

std::string upperCase(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Whole word of digits of the base, within 32 bits signed.
bool digitsOf(const std::string& text, int base, std::int32_t& out) {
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

// The first type of each mnemonic (CTH and CTC name their contacts), longest mnemonics
// first so that CTH, CR and DM win over C, R and D.
std::int32_t typeOfMnemonic(const std::string& word, std::size_t& length) {
    std::int32_t best = -1;
    length = 0;
    for (std::int32_t type = 0; type < kKvDeviceTypeCount; ++type) {
        const std::size_t n = std::strlen(kKvDevices[type].mnemonic);
        if (n > length && word.compare(0, n, kKvDevices[type].mnemonic) == 0) {
            best = type;
            length = n;
        }
    }
    return best;
}

bool isRelay(std::int32_t type) {
    const KvDevice* d = kvDevice(type);
    return d != nullptr && d->bits == KvBitKind::Relay;
}

// Types that share their mnemonic with a lower type are named only as TYPE:ADDRESS.
bool hasOwnName(std::int32_t type) {
    return type > 0 && type < kKvDeviceTypeCount
               ? std::strcmp(kKvDevices[type].mnemonic, kKvDevices[type - 1].mnemonic) != 0
               : type == 0;
}

std::string kvNameList() {
    std::string names, hex;
    for (std::int32_t type = 0; type < kKvDeviceTypeCount; ++type) {
        if (!hasOwnName(type)) continue;
        names += names.empty() ? "" : " ";
        names += kKvDevices[type].mnemonic;
        if (kKvDevices[type].hex) {
            hex += hex.empty() ? "" : " ";
            hex += kKvDevices[type].mnemonic;
        }
    }
    return "KV devices: " + names + " (numbered in hexadecimal: " + hex +
           "; R MR LR CR as channel and bit 00..15, R1015), a word as DM100.H, a bit of a "
           "word as DM100.F, or TYPE:ADDRESS with the type 0..27";
}

}  // namespace

bool parseKvDevice(const std::string& text, Device& out, std::string& error) {
    std::string word = upperCase(text);
    std::string suffix;
    const std::size_t dot = word.find('.');
    const bool hasSuffix = dot != std::string::npos;
    if (hasSuffix) {
        suffix = word.substr(dot + 1);
        word = word.substr(0, dot);
    }
    std::size_t length = 0;
    const std::int32_t type = typeOfMnemonic(word, length);
    std::int32_t number = 0;
    if (type < 0 || !digitsOf(word.substr(length), kKvDevices[type].hex ? 16 : 10, number)) {
        error = "unknown device '" + text + "'; " + kvNameList();
        return false;
    }
    const KvDevice& d = kKvDevices[type];
    if (!kvNumberNamesDevice(d, number)) {
        error = "'" + text + "' names no relay: the last two digits of " + d.mnemonic +
                " are the bit 00..15 of its channel, as " + d.mnemonic + "1015";
        return false;
    }
    out.type = type;
    out.address = number;
    out.bit = 0;
    out.hasBit = false;
    if (!hasSuffix || suffix == "H") return true;  // ".H": the word form every read uses
    std::int32_t bit;
    if (d.bits != KvBitKind::Word) {
        error = "'" + text + "': " + d.mnemonic + " is no word; name the device itself, as " +
                d.mnemonic + (d.hex ? "1F" : "5");
        return false;
    }
    if (suffix.size() != 1 || !digitsOf(suffix, 16, bit)) {
        error = "'" + text +
                "': the bit of a word is one hexadecimal digit 0..F, or .H for "
                "the word";
        return false;
    }
    out.bit = bit;
    out.hasBit = true;
    return true;
}

bool kvIsBitType(std::int32_t type) {
    return isRelay(type);
}

std::string kvDeviceName(std::int32_t type, std::int32_t address, int bit) {
    const KvDevice* d = kvDevice(type);
    if (d == nullptr || !hasOwnName(type) || address < 0) {
        std::string name = format("%d:%d", type, address);
        if (bit >= 0) name += format(".%d", bit);
        return name;
    }
    std::string name = format(d->hex ? "%s%X" : "%s%d", d->mnemonic, address);
    if (bit >= 0 && d->bits == KvBitKind::Word) name += format(".%X", bit & 15);
    return name;
}

std::string kvBlockValueName(const Device& start, int index) {
    const KvDevice* d = kvDevice(start.type);
    const std::int32_t step = d != nullptr ? kvValueStep(*d) : 1;
    return kvDeviceName(start.type, start.address + step * index);
}

}  // namespace cli
