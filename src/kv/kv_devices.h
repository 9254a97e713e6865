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

extern const KvDevice kKvDevices[kKvDeviceTypeCount];

// The device of a type; null for a type outside 0..27 (negative ones included).
const KvDevice* kvDevice(std::int32_t type);

// Whether a number names a device of its type: not negative, and for the decimal relays
// a bit part (the last two digits) of 00 to 15, so R1015 is a relay and R1016 is none.
bool kvNumberNamesDevice(const KvDevice& device, std::int32_t number);

// The number distance of consecutive values of a type: 100 for decimal relays (one
// channel), 16 for hexadecimal relays, 1 for everything else.
std::int32_t kvValueStep(const KvDevice& device);

// Where the state of relay `number` lies: the word of its own channel (its number with the
// bit part cleared) and its bit in that word.
struct KvRelayBit {
    std::int32_t channelNumber;
    std::int32_t bit;
};
KvRelayBit kvRelayBit(const KvDevice& device, std::int32_t number);
