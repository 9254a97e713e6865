// The device set of the simulated KV controller: mnemonics, address notation, the extent
// of each device and where its values live.
//
// Relays (R, B, MR, LR, CR, VB) are kept as bits in channels of 16. The decimal relays
// (R, MR, LR, CR) are numbered channel × 100 + bit, the bit 00 to 15 (R1015 is channel 10,
// bit 15; R1016 names no relay); the hexadecimal ones (B, VB) channel × 16 + bit 0 to F.
// A relay address becomes a bit index (channel × 16 + bit), and runs of relays, words of
// 16 relays and double words of 32 relays are counted from there on, across channels.
//
// Timers and counters keep one record per number: a contact and two values, the current
// value and the set value. T, C, CTH and CTC read the whole record; TC and CC name the
// current values, TS and CS the set values of the T and C records.
#pragma once

#include <cstdint>
#include <string>

namespace sim::kv {

enum class Kind {
    Relay,   // bits in channels of 16
    Word,    // 16-bit words
    Record,  // contact, current value, set value
    Field,   // one value of each record of another device (TC, TS, CC, CS)
};

enum Bank : int {
    BANK_R,
    BANK_B,
    BANK_MR,
    BANK_LR,
    BANK_CR,
    BANK_VB,
    BANK_DM,
    BANK_EM,
    BANK_FM,
    BANK_ZF,
    BANK_W,
    BANK_TM,
    BANK_Z,
    BANK_AT,
    BANK_CM,
    BANK_VM,
    BANK_COUNT,
};

enum RecordBank : int {
    RECORDS_T,
    RECORDS_C,
    RECORDS_CTH,
    RECORDS_CTC,
    RECORDS_COUNT,
};

struct Device {
    const char* name;
    Kind kind;
    bool hex;             // addresses in hexadecimal
    std::uint32_t first;  // lowest device number (Z starts at 1)
    std::uint32_t size;   // relays: bits; words: words; records and fields: records
    int bank;             // Bank for relays and words, RecordBank for records and fields
    int field;            // Field: 1 the current value, 2 the set value
    bool readOnly;
};

// The device whose mnemonic is the longest prefix of `text`, with the length of that
// mnemonic; null when no mnemonic starts `text`.
const Device* matchDevice(const std::string& text, std::size_t& nameLength);

// The device of exactly this mnemonic, or null.
const Device* findDevice(const std::string& name);

// The index (relays: bit index; others: position from the first number) of the address
// written in the device's notation. False when the text is not a number of the device's
// radix, when a decimal relay's bit part is above 15, or when the address lies outside the
// device.
bool parseAddress(const Device& device, const std::string& text, std::uint32_t& index);

// Words held by a bank (relays: channels).
std::uint32_t bankWords(int bank);
// Records held by a record bank.
std::uint32_t recordCount(int bank);

}  // namespace sim::kv
