/*
 * Holds the table of devices and answers questions about it: which device a word names, where an
 * address falls in it, and how large its storage is. A request word goes through matchDevice,
 * which reports where the mnemonic ends, and the remainder goes to parseAddress with the device
 * found. Control commands have the mnemonic as a word of its own and use findDevice. The pointers
 * returned refer to the constant table, so they stay valid and nobody frees them. bankWords and
 * recordCount derive storage sizes from the same rows that bound the addresses.
 */
#include "kv/kv_devices.h"

#include <cstring>

#include "common/text.h"

namespace sim::kv {

namespace {

// T, TC and TS view the same records, so their rows share this size; a larger one for a field
// would let addresses run past the records.
constexpr std::uint32_t kTimers = 4000;
constexpr std::uint32_t kCounters = 4000;

// Longer mnemonics first, so that CR is not read as C with an address "R...".
const Device kDevices[] = {
    {"CTH", Kind::Record, false, 0, 2, RECORDS_CTH, 0, false},
    {"CTC", Kind::Record, false, 0, 4, RECORDS_CTC, 0, false},
    {"MR", Kind::Relay, false, 0, 4000 * 16, BANK_MR, 0, false},
    {"LR", Kind::Relay, false, 0, 1000 * 16, BANK_LR, 0, false},
    {"CR", Kind::Relay, false, 0, 80 * 16, BANK_CR, 0, false},
    {"VB", Kind::Relay, true, 0, 0xFA00, BANK_VB, 0, false},
    {"DM", Kind::Word, false, 0, 65535, BANK_DM, 0, false},
    {"EM", Kind::Word, false, 0, 65535, BANK_EM, 0, false},
    {"FM", Kind::Word, false, 0, 32768, BANK_FM, 0, false},
    {"ZF", Kind::Word, false, 0, 524288, BANK_ZF, 0, false},
    {"TM", Kind::Word, false, 0, 512, BANK_TM, 0, false},
    {"TC", Kind::Field, false, 0, kTimers, RECORDS_T, 1, false},
    {"TS", Kind::Field, false, 0, kTimers, RECORDS_T, 2, false},
    {"CC", Kind::Field, false, 0, kCounters, RECORDS_C, 1, false},
    {"CS", Kind::Field, false, 0, kCounters, RECORDS_C, 2, false},
    {"AT", Kind::Word, false, 0, 8, BANK_AT, 0, true},
    {"CM", Kind::Word, false, 0, 6000, BANK_CM, 0, false},
    {"VM", Kind::Word, false, 0, 60000, BANK_VM, 0, false},
    {"R", Kind::Relay, false, 0, 2000 * 16, BANK_R, 0, false},
    {"B", Kind::Relay, true, 0, 0x8000, BANK_B, 0, false},
    {"W", Kind::Word, true, 0, 0x8000, BANK_W, 0, false},
    {"Z", Kind::Word, false, 1, 12, BANK_Z, 0, false},
    {"T", Kind::Record, false, 0, kTimers, RECORDS_T, 0, false},
    {"C", Kind::Record, false, 0, kCounters, RECORDS_C, 0, false},
};

}  // namespace

// The first matching row wins, so the result is the longest mnemonic only while the table keeps
// longer names ahead of their prefixes. A text shorter than a name never matches it, because
// compare then sees fewer characters.
const Device* matchDevice(const std::string& text, std::size_t& nameLength) {
    for (const Device& d : kDevices) {
        const std::size_t len = std::strlen(d.name);
        if (text.compare(0, len, d.name) == 0) {
            nameLength = len;
            return &d;
        }
    }
    return nullptr;
}

const Device* findDevice(const std::string& name) {
    for (const Device& d : kDevices) {
        if (name == d.name) return &d;
    }
    return nullptr;
}

bool parseAddress(const Device& device, const std::string& text, std::uint32_t& index) {
    std::uint32_t number = 0;
    if (!(device.hex ? parseHex(text, number) : parseDecimal(text, number))) return false;
    if (device.kind == Kind::Relay && !device.hex) {
        // R1015 gives bit 15 and channel 10, hence index 10 * 16 + 15 = 175; R1016 has bit part 16
        // and is refused.
        const std::uint32_t bit = number % 100;
        if (bit > 15) return false;
        const std::uint64_t at = std::uint64_t{number / 100} * 16 + bit;
        if (at >= device.size) return false;
        index = static_cast<std::uint32_t>(at);
        return true;
    }
    // The lower bound is tested first, since the unsigned subtraction would wrap below it. For Z,
    // 1 becomes index 0, 12 becomes 11, and 13 is refused.
    if (number < device.first || number - device.first >= device.size) return false;
    index = number - device.first;
    return true;
}

std::uint32_t bankWords(int bank) {
    for (const Device& d : kDevices) {
        // The kind must be tested too, because Bank and RecordBank both count from 0: BANK_MR and
        // RECORDS_CTH are both 2, and the CTH row comes first in the table. Relay sizes are in
        // bits, so MR's 64000 give 4000 words.
        if (d.bank == bank && (d.kind == Kind::Relay || d.kind == Kind::Word)) {
            return d.kind == Kind::Relay ? d.size / 16 : d.size;
        }
    }
    return 0;
}

std::uint32_t recordCount(int bank) {
    for (const Device& d : kDevices) {
        // Field rows are passed over, as they only view records that a Record row owns.
        if (d.bank == bank && d.kind == Kind::Record) return d.size;
    }
    return 0;
}

}  // namespace sim::kv
