// Device names in each family's own notation, turned into the library's device types.
#include <cctype>
#include <cstring>

#include "cli.h"

namespace cli {

namespace {

// The MC device types 0..27 in order: name (as written by people, without the padding '*'
// of the frames), bit device, numbered in hexadecimal.
struct McName {
    const char* name;
    bool bit;
    bool hex;
};
// The row index is the device type itself: parseMc stores it in out.type, and isBitType and
// deviceName index the table with it. Reordering or removing a row would shift the types after it.
// D stands at index 9, so D100 and 9:100 parse to the same device.
constexpr McName kMcDevices[] = {
    {"SM", true, false},  {"SD", false, false}, {"X", true, true},   {"Y", true, true},
    {"M", true, false},   {"L", true, false},   {"F", true, false},  {"V", true, false},
    {"B", true, true},    {"D", false, false},  {"W", false, true},  {"TS", true, false},
    {"TC", true, false},  {"TN", false, false}, {"SS", true, false}, {"SC", true, false},
    {"SN", false, false}, {"CS", true, false},  {"CC", true, false}, {"CN", false, false},
    {"SB", true, true},   {"SW", false, true},  {"S", true, false},  {"DX", true, true},
    {"DY", true, true},   {"Z", false, false},  {"R", false, false}, {"ZR", false, true},
};
// Taken from the table, so the loop in parseMc and the range checks before indexing follow its
// length.
constexpr int kMcTypeCount = sizeof kMcDevices / sizeof kMcDevices[0];

// FINS areas: a mnemonic names the word type; its bit twin is the word type - 100.
struct FinsName {
    const char* name;
    int wordType;
};
// Several mnemonics may share a word type. Parsing accepts each of them, while finsAreaName writes
// one form back, so DM100 and D100 are both printed as D100. Row order does not matter, because
// parseFins picks the longest match.
constexpr FinsName kFinsAreas[] = {
    {"CIO", 100}, {"W", 101}, {"H", 102},  {"A", 103}, {"TIM", 104}, {"T", 104},
    {"CNT", 105}, {"C", 105}, {"DM", 106}, {"D", 106}, {"EM", 107},
};
// Extended memory banks 0..0x18 as E<bank>_<address>: banks 0..F are types 108..123,
// banks 10..18 types 124..132.
constexpr int kFinsBankCount = 0x19;
// Requires a bank below kFinsBankCount, which parseFins checks first. The results run on without a
// gap: bank F gives 123, bank 10 gives 124 and bank 18 gives 132, the highest word type that
// finsAreaName turns back into a bank.
int finsBankWordType(int bank) {
    return bank < 0x10 ? 108 + bank : 124 + (bank - 0x10);
}

std::string upper(const std::string& text) {
    std::string out = text;
    // toupper is undefined for negative values other than EOF, so a char above 0x7F has to pass
    // through unsigned char first.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Whole word of digits of the base, value within 32 bits signed.
bool parseDigits(const std::string& text, int base, std::int32_t& out) {
    // Ten characters are enough for 2147483647. Longer text is refused even if it consists of
    // leading zeros, and empty text is not read as zero.
    if (text.empty() || text.size() > 10) return false;
    long long value = 0;
    for (char c : text) {
        int digit;
        // No sign, space or 0x prefix is accepted, and hexadecimal letters must be upper case, so
        // callers pass text that has already gone through upper().
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return false;
        }
        value = value * base + digit;
        // Checking after each digit keeps value small enough that the next multiplication cannot
        // overflow long long. In base 16, 7FFFFFFF passes and 80000000 is refused.
        if (value > 0x7FFFFFFF) return false;
    }
    out = static_cast<std::int32_t>(value);
    return true;
}

// Built from the table, so the message names a new device as soon as it has a row there.
std::string mcNameList() {
    std::string names, hex;
    for (const McName& d : kMcDevices) {
        names += names.empty() ? "" : " ";
        names += d.name;
        if (d.hex) {
            hex += hex.empty() ? "" : " ";
            hex += d.name;
        }
    }
    return "MC devices: " + names + " (numbered in hexadecimal: " + hex +
           "), a bit of a word as D100.F, or TYPE:ADDRESS with the type 0..27";
}

std::string finsNameList() {
    return "FINS areas: CIO W H A TIM (T) CNT (C) DM (D) EM (current bank) E0_ .. EF_ "
           "E10_ .. E18_ (bank in hexadecimal) with a word address, a bit as CIO10.03, or "
           "TYPE:ADDRESS[.BIT] with a bit type 0..32 or a word type 100..132";
}

// TYPE:ADDRESS[.BIT]; the address may be decimal or 0x-hexadecimal.
bool parseNumeric(const std::string& text, Device& out, std::string& error) {
    // parseDevice calls this only when the text contains a colon, so find() succeeds and the two
    // substrings below are well defined.
    std::size_t colon = text.find(':');
    std::string typeText = text.substr(0, colon);
    std::string rest = text.substr(colon + 1);
    std::string bitText;
    std::size_t dot = rest.find('.');
    if (dot != std::string::npos) {
        bitText = rest.substr(dot + 1);
        rest = rest.substr(0, dot);
    }
    long long type, address, bit = 0;
    // The range check comes before the narrowing casts further down. The type is not compared with
    // the known device tables, so a type without a name there can still be given by number.
    if (!parseInteger(typeText, type) || type < INT32_MIN || type > INT32_MAX) {
        error = "bad device type '" + typeText + "' in '" + text + "'";
        return false;
    }
    if (!parseInteger(rest, address) || address < INT32_MIN || address > INT32_MAX) {
        error = "bad address '" + rest + "' in '" + text + "'";
        return false;
    }
    // The bit text is examined only after a dot. Without one, bit keeps its 0 and hasBit is what
    // tells "no bit" from "bit 0": 9:100 and 9:100.0 differ in that flag alone.
    if (dot != std::string::npos && (!parseInteger(bitText, bit) || bit < 0 || bit > 255)) {
        error = "bad bit number '" + bitText + "' in '" + text + "'";
        return false;
    }
    // The result is written after the last check, so a failed parse leaves out as it was.
    out.type = static_cast<std::int32_t>(type);
    out.address = static_cast<std::int32_t>(address);
    out.bit = static_cast<std::int32_t>(bit);
    out.hasBit = dot != std::string::npos;
    return true;
}

// Splits an upper-cased device name at its ".BIT" suffix; true when it has one.
bool splitBitSuffix(const std::string& text, std::string& word, std::string& bitText) {
    word = upper(text);
    bitText.clear();
    // The split is at the first dot. D100. returns true with an empty bitText, and D1.2.3 leaves
    // 2.3 as the bit; both callers refuse such text when they check the bit.
    const std::size_t dot = word.find('.');
    if (dot == std::string::npos) return false;
    bitText = word.substr(dot + 1);
    word = word.substr(0, dot);
    return true;
}

bool parseMc(const std::string& text, Device& out, std::string& error) {
    std::string word;
    std::string bitText;
    const bool hasBit = splitBitSuffix(text, word, bitText);
    // Two-letter names first, so that SM, DX and ZR win over S, D and Z.
    for (int length = 2; length >= 1; --length) {
        // Each pass scans the whole table but considers names of one length, so the order of the
        // rows does not affect which name wins.
        for (int type = 0; type < kMcTypeCount; ++type) {
            const McName& d = kMcDevices[type];
            if (std::strlen(d.name) != static_cast<std::size_t>(length)) continue;
            // A word shorter than the name compares unequal here, and an empty word does too, so
            // the substr below starts within the text.
            if (word.compare(0, length, d.name) != 0) continue;
            std::int32_t number;
            // The row decides the base: X10 is address 16, M10 is address 10. Text that does not
            // fit the base moves on to the next row, so D1F matches nothing and ends in the
            // unknown device error.
            if (!parseDigits(word.substr(length), d.hex ? 16 : 10, number)) continue;
            // These fields are set before the bit suffix is checked, so out must not be used when
            // the function returns false.
            out.type = type;
            out.address = number;
            out.bit = 0;
            out.hasBit = hasBit;
            if (hasBit) {
                std::int32_t bit;
                if (d.bit) {
                    error = "'" + text + "': " + d.name +
                            " is a bit device; name the device itself, as " + d.name +
                            (d.hex ? "1F" : "5");
                    return false;
                }
                // MC bits are written in hexadecimal: D100.F is bit 15, while D100.15 is refused
                // for having two digits. The type stays that of the word, unlike in parseFins.
                if (bitText.size() != 1 || !parseDigits(bitText, 16, bit)) {
                    error = "'" + text + "': the bit of a word is one hexadecimal digit 0..F";
                    return false;
                }
                out.bit = bit;
            }
            return true;
        }
    }
    error = "unknown device '" + text + "'; " + mcNameList();
    return false;
}

bool parseFins(const std::string& text, Device& out, std::string& error) {
    std::string word;
    std::string bitText;
    const bool hasBit = splitBitSuffix(text, word, bitText);
    int wordType = -1;
    std::string addressText;
    std::size_t underscore = word.find('_');
    if (word.size() > 1 && word[0] == 'E' && underscore != std::string::npos) {
        std::int32_t bank;
        // The text between E and the underscore is the bank. E18_5 gives bank 0x18, type 132 and
        // address 5. E19_5 and E_5 leave wordType at -1 and fail below. EM100 has no underscore
        // and takes the other branch.
        if (parseDigits(word.substr(1, underscore - 1), 16, bank) && bank < kFinsBankCount) {
            wordType = finsBankWordType(bank);
            addressText = word.substr(underscore + 1);
        }
    } else {
        // The longest mnemonic that fits: CIO before C, DM before D, TIM before T.
        std::size_t best = 0;
        for (const FinsName& area : kFinsAreas) {
            std::size_t length = std::strlen(area.name);
            // For CNT5 the row CNT sets best to 3, and the later row C with length 1 cannot
            // replace it. If nothing matches, best stays 0 and wordType stays -1.
            if (length > best && word.compare(0, length, area.name) == 0) {
                best = length;
                wordType = area.wordType;
            }
        }
        addressText = word.substr(best);
    }
    std::int32_t address;
    // The address is always decimal, even in banks whose number is hexadecimal. Testing wordType
    // first means address is read further down only after parseDigits has filled it.
    if (wordType < 0 || !parseDigits(addressText, 10, address)) {
        error = "unknown device '" + text + "'; " + finsNameList();
        return false;
    }
    out.type = wordType;
    out.address = address;
    out.bit = 0;
    out.hasBit = hasBit;
    if (hasBit) {
        std::int32_t bit;
        // One or two decimal digits are accepted, so CIO10.3 and CIO10.03 both mean bit 3, and
        // CIO10.16 is refused.
        if (bitText.empty() || bitText.size() > 2 || !parseDigits(bitText, 10, bit) || bit > 15) {
            error = "'" + text + "': the bit after the word address is 0..15, as CIO10.03";
            return false;
        }
        // A bit suffix changes the type as well: CIO10.03 becomes type 0, address 10, bit 3,
        // whereas CIO10 is type 100, address 10.
        out.type = wordType - 100;
        out.bit = bit;
    }
    return true;
}

std::string finsAreaName(int wordType) {
    if (wordType >= 108 && wordType <= 132) {
        // The inverse of finsBankWordType: type 120 gives bank 12 and the prefix EC_, type 124
        // gives bank 16 and E10_.
        int bank = wordType <= 123 ? wordType - 108 : wordType - 124 + 0x10;
        return format("E%X_", bank);
    }
    switch (wordType) {
        case 100:
            return "CIO";
        case 101:
            return "W";
        case 102:
            return "H";
        case 103:
            return "A";
        case 104:
            return "T";
        case 105:
            return "C";
        case 106:
            return "D";
        case 107:
            return "EM";
        default:
            // An empty name tells deviceName to fall back to the numeric form.
            return "";
    }
}

}  // namespace

Notation notationFor(std::int32_t vendor) {
    if (vendor == VENDOR_MITSUBISHI) return Notation::Mc;
    if (vendor == VENDOR_OMRON) return Notation::Fins;
    if (vendor == VENDOR_YOKOGAWA) return Notation::Fa3;
    if (vendor == VENDOR_KEYENCE) return Notation::Kv;
    return Notation::NumericOnly;
}

Notation notationFor(std::int32_t vendor, std::int32_t protocol) {
    if (vendor == VENDOR_KEYENCE) {
        if (protocol == PROTOCOL_MC_3E || protocol == PROTOCOL_MC_4E) return Notation::KvMcEthernet;
        if (protocol == PROTOCOL_KV_MC_SERIAL || protocol == PROTOCOL_KV_MC_SERIAL_CRLF) {
            return Notation::KvMcSerial;
        }
    }
    return notationFor(vendor);
}

const char* notationName(Notation n) {
    switch (n) {
        case Notation::KvMcEthernet:
        case Notation::KvMcSerial:
            return "KV";
        case Notation::Mc:
            return "MC";
        case Notation::Fins:
            return "FINS";
        case Notation::Fa3:
            return "FA-M3";
        case Notation::Kv:
            return "KV";
        default:
            return "numeric";
    }
}

bool parseDevice(Notation n, const std::string& text, Device& out, std::string& error) {
    if (text.find(':') != std::string::npos) return parseNumeric(text, out, error);
    if (n == Notation::Mc) return parseMc(text, out, error);
    if (n == Notation::Fins) return parseFins(text, out, error);
    if (n == Notation::Fa3) return parseFa3Device(text, out, error);
    if (n == Notation::Kv) return parseKvDevice(text, out, error);
    if (n == Notation::KvMcEthernet || n == Notation::KvMcSerial) {
        return parseKvMcDevice(n, text, out, error);
    }
    error = "unknown device '" + text +
            "'; this tool knows no device names of this family: give TYPE:ADDRESS";
    return false;
}

bool isBitType(Notation n, std::int32_t type) {
    if (n == Notation::Mc) return type >= 0 && type < kMcTypeCount && kMcDevices[type].bit;
    if (n == Notation::Fins) return type >= 0 && type <= 32;
    if (n == Notation::Fa3) return fa3IsBitType(type);
    if (n == Notation::Kv) return kvIsBitType(type);
    if (n == Notation::KvMcEthernet || n == Notation::KvMcSerial) return kvMcIsBitType(type);
    return false;
}

std::string deviceName(Notation n, std::int32_t type, std::int32_t address, int bit) {
    if (n == Notation::Fa3) return fa3DeviceName(type, address, bit);
    if (n == Notation::Kv) return kvDeviceName(type, address, bit);
    if (n == Notation::KvMcEthernet || n == Notation::KvMcSerial) {
        return kvMcDeviceName(n, type, address, bit);
    }
    if (n == Notation::Mc && type >= 0 && type < kMcTypeCount) {
        const McName& d = kMcDevices[type];
        std::string name = format(d.hex ? "%s%X" : "%s%d", d.name, address);
        if (bit >= 0 && !d.bit) name += format(".%X", bit & 15);
        return name;
    }
    if (n == Notation::Fins && address >= 0) {
        bool bitArea = type >= 0 && type <= 32;
        std::string area = finsAreaName(bitArea ? type + 100 : type);
        if (!area.empty()) {
            std::string name = area + std::to_string(address);
            if (bitArea) name += format(".%02d", bit < 0 ? 0 : bit & 15);
            return name;
        }
    }
    std::string name = format("%d:%d", type, address);
    if (bit >= 0) name += format(".%d", bit);
    return name;
}

std::string blockValueName(Notation n, const Device& start, int index) {
    if (n == Notation::Kv) return kvBlockValueName(start, index);
    if ((n == Notation::Mc || n == Notation::Fa3 || n == Notation::KvMcEthernet ||
         n == Notation::KvMcSerial) &&
        isBitType(n, start.type)) {
        return deviceName(n, start.type, start.address + 16 * index);
    }
    if (n == Notation::Fins && isBitType(n, start.type)) {
        return deviceName(n, start.type, start.address + index / 16, index % 16);
    }
    return deviceName(n, start.type, start.address + index);
}

}  // namespace cli
