// The device types of KV controllers: mnemonics, address notation and numbering, the
// upper link's per-request maxima, how an upper-link read answer carries each type, and how
// the bit operations treat it. Indexed by the library's device type 0..27.
#pragma once

#include <cstdint>

// How the numbers of consecutive values advance.
enum class KvNumbering : std::uint8_t {
    Number,          // one value per number (words, timer and counter records)
    DecimalChannel,  // relays R, MR, LR, CR: channel × 100 + bit 00..15, one value a channel
    HexChannel,      // relays B, VB: channel × 16 + bit 0..F, one value a channel
};

// How one value of an upper-link block read answer is carried.
enum class KvRecordForm : std::uint8_t {
    Word,         // 5-character record: 4 hexadecimal digits and a separator
    Contact,      // 12-character record: its contact ("0" is 0, anything else 1)
    FirstValue,   // 12-character record: its first value
    SecondValue,  // 12-character record: its second value
};

// What setting, resetting and inverting one bit does with a type.
enum class KvBitKind : std::uint8_t {
    Relay,    // a one-bit write of the relay itself
    Word,     // a bit of a word: read, change, write back
    Refused,  // timer and counter contacts cannot be written
};

struct KvDevice {
    const char* mnemonic;
    bool hex;  // the address is written in hexadecimal ("%X"), else decimal ("%d")
    KvNumbering numbering;
    std::int16_t maxEthernet;  // values per upper-link request over a socket
    std::int16_t maxSerial;    // values per upper-link request over a COM port
    KvRecordForm record;
    KvBitKind bits;
    bool writable;  // false: AT (digital trimmers) are read only
};

constexpr std::int32_t kKvDeviceTypeCount = 28;

inline constexpr KvDevice kKvDevices[kKvDeviceTypeCount] = {
    // mnemonic, hex, numbering, max Ethernet, max serial, read record, bit operations, writable
    {"R", false, KvNumbering::DecimalChannel, 1000, 256, KvRecordForm::Word, KvBitKind::Relay,
     true},  // 0
    {"B", true, KvNumbering::HexChannel, 1000, 256, KvRecordForm::Word, KvBitKind::Relay,
     true},  // 1
    {"MR", false, KvNumbering::DecimalChannel, 1000, 256, KvRecordForm::Word, KvBitKind::Relay,
     true},  // 2
    {"LR", false, KvNumbering::DecimalChannel, 1000, 256, KvRecordForm::Word, KvBitKind::Relay,
     true},  // 3
    {"CR", false, KvNumbering::DecimalChannel, 1000, 256, KvRecordForm::Word, KvBitKind::Relay,
     true},  // 4
    {"VB", true, KvNumbering::HexChannel, 1000, 256, KvRecordForm::Word, KvBitKind::Relay,
     true},                                                                                    // 5
    {"DM", false, KvNumbering::Number, 1000, 256, KvRecordForm::Word, KvBitKind::Word, true},  // 6
    {"EM", false, KvNumbering::Number, 1000, 256, KvRecordForm::Word, KvBitKind::Word, true},  // 7
    {"FM", false, KvNumbering::Number, 1000, 256, KvRecordForm::Word, KvBitKind::Word, true},  // 8
    {"ZF", false, KvNumbering::Number, 1000, 256, KvRecordForm::Word, KvBitKind::Word, true},  // 9
    {"W", true, KvNumbering::Number, 1000, 256, KvRecordForm::Word, KvBitKind::Word, true},    // 10
    {"TM", false, KvNumbering::Number, 512, 256, KvRecordForm::Word, KvBitKind::Word, true},   // 11
    {"Z", false, KvNumbering::Number, 12, 12, KvRecordForm::Word, KvBitKind::Word, true},      // 12
    {"T", false, KvNumbering::Number, 120, 64, KvRecordForm::Contact, KvBitKind::Refused,
     true},                                                                                  // 13
    {"TC", false, KvNumbering::Number, 120, 64, KvRecordForm::Word, KvBitKind::Word, true},  // 14
    {"TS", false, KvNumbering::Number, 120, 64, KvRecordForm::Word, KvBitKind::Word, true},  // 15
    {"C", false, KvNumbering::Number, 120, 64, KvRecordForm::Contact, KvBitKind::Refused,
     true},                                                                                  // 16
    {"CC", false, KvNumbering::Number, 120, 64, KvRecordForm::Word, KvBitKind::Word, true},  // 17
    {"CS", false, KvNumbering::Number, 120, 64, KvRecordForm::Word, KvBitKind::Word, true},  // 18
    {"CTH", false, KvNumbering::Number, 2, 2, KvRecordForm::Contact, KvBitKind::Refused,
     true},  // 19
    {"CTH", false, KvNumbering::Number, 2, 2, KvRecordForm::FirstValue, KvBitKind::Word,
     true},  // 20
    {"CTH", false, KvNumbering::Number, 2, 2, KvRecordForm::SecondValue, KvBitKind::Word,
     true},  // 21
    {"CTC", false, KvNumbering::Number, 4, 4, KvRecordForm::Contact, KvBitKind::Refused,
     true},  // 22
    {"CTC", false, KvNumbering::Number, 4, 4, KvRecordForm::FirstValue, KvBitKind::Word,
     true},  // 23
    {"CTC", false, KvNumbering::Number, 4, 4, KvRecordForm::SecondValue, KvBitKind::Word,
     true},                                                                                    // 24
    {"AT", false, KvNumbering::Number, 8, 8, KvRecordForm::Word, KvBitKind::Word, false},      // 25
    {"CM", false, KvNumbering::Number, 1000, 256, KvRecordForm::Word, KvBitKind::Word, true},  // 26
    {"VM", false, KvNumbering::Number, 1000, 256, KvRecordForm::Word, KvBitKind::Word, true},  // 27
};

// The device of a type; null for a type outside 0..27 (negative ones included).
inline const KvDevice* kvDevice(std::int32_t type) {
    if (type < 0 || type >= kKvDeviceTypeCount) return nullptr;
    return &kKvDevices[type];
}

// Whether a number names a device of its type: not negative, and for the decimal relays
// a bit part (the last two digits) of 00 to 15, so R1015 is a relay and R1016 is none.
inline bool kvNumberNamesDevice(const KvDevice& device, std::int32_t number) {
    if (number < 0) return false;
    return device.numbering != KvNumbering::DecimalChannel || number % 100 <= 15;
}

// The number distance of consecutive values of a type: 100 for decimal relays (one
// channel), 16 for hexadecimal relays, 1 for everything else.
inline std::int32_t kvValueStep(const KvDevice& device) {
    switch (device.numbering) {
        case KvNumbering::DecimalChannel:
            return 100;
        case KvNumbering::HexChannel:
            return 16;
        default:
            return 1;
    }
}

// Where the state of relay `number` lies: the word of its own channel (its number with the
// bit part cleared) and its bit in that word.
struct KvRelayBit {
    std::int32_t channelNumber;
    std::int32_t bit;
};
inline KvRelayBit kvRelayBit(const KvDevice& device, std::int32_t number) {
    if (device.numbering == KvNumbering::HexChannel) return {number & ~0xF, number & 0xF};
    return {number - number % 100, number % 100};
}
