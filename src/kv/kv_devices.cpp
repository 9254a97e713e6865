// The KV device table.
#include "kv/kv_devices.h"

namespace {

using N = KvNumbering;
using F = KvRecordForm;
using B = KvBitKind;

}  // namespace

const KvDevice kKvDevices[kKvDeviceTypeCount] = {
    // mnemonic, hex, numbering, max Ethernet, max serial, read record, bit operations, writable
    {"R", false, N::DecimalChannel, 1000, 256, F::Word, B::Relay, true},   // 0
    {"B", true, N::HexChannel, 1000, 256, F::Word, B::Relay, true},        // 1
    {"MR", false, N::DecimalChannel, 1000, 256, F::Word, B::Relay, true},  // 2
    {"LR", false, N::DecimalChannel, 1000, 256, F::Word, B::Relay, true},  // 3
    {"CR", false, N::DecimalChannel, 1000, 256, F::Word, B::Relay, true},  // 4
    {"VB", true, N::HexChannel, 1000, 256, F::Word, B::Relay, true},       // 5
    {"DM", false, N::Number, 1000, 256, F::Word, B::Word, true},           // 6
    {"EM", false, N::Number, 1000, 256, F::Word, B::Word, true},           // 7
    {"FM", false, N::Number, 1000, 256, F::Word, B::Word, true},           // 8
    {"ZF", false, N::Number, 1000, 256, F::Word, B::Word, true},           // 9
    {"W", true, N::Number, 1000, 256, F::Word, B::Word, true},             // 10
    {"TM", false, N::Number, 512, 256, F::Word, B::Word, true},            // 11
    {"Z", false, N::Number, 12, 12, F::Word, B::Word, true},               // 12
    {"T", false, N::Number, 120, 64, F::Contact, B::Refused, true},        // 13
    {"TC", false, N::Number, 120, 64, F::Word, B::Word, true},             // 14
    {"TS", false, N::Number, 120, 64, F::Word, B::Word, true},             // 15
    {"C", false, N::Number, 120, 64, F::Contact, B::Refused, true},        // 16
    {"CC", false, N::Number, 120, 64, F::Word, B::Word, true},             // 17
    {"CS", false, N::Number, 120, 64, F::Word, B::Word, true},             // 18
    {"CTH", false, N::Number, 2, 2, F::Contact, B::Refused, true},         // 19
    {"CTH", false, N::Number, 2, 2, F::FirstValue, B::Word, true},         // 20
    {"CTH", false, N::Number, 2, 2, F::SecondValue, B::Word, true},        // 21
    {"CTC", false, N::Number, 4, 4, F::Contact, B::Refused, true},         // 22
    {"CTC", false, N::Number, 4, 4, F::FirstValue, B::Word, true},         // 23
    {"CTC", false, N::Number, 4, 4, F::SecondValue, B::Word, true},        // 24
    {"AT", false, N::Number, 8, 8, F::Word, B::Word, false},               // 25
    {"CM", false, N::Number, 1000, 256, F::Word, B::Word, true},           // 26
    {"VM", false, N::Number, 1000, 256, F::Word, B::Word, true},           // 27
};

const KvDevice* kvDevice(std::int32_t type) {
    if (type < 0 || type >= kKvDeviceTypeCount) return nullptr;
    return &kKvDevices[type];
}

bool kvNumberNamesDevice(const KvDevice& device, std::int32_t number) {
    if (number < 0) return false;
    return device.numbering != KvNumbering::DecimalChannel || number % 100 <= 15;
}

std::int32_t kvValueStep(const KvDevice& device) {
    switch (device.numbering) {
        case KvNumbering::DecimalChannel:
            return 100;
        case KvNumbering::HexChannel:
            return 16;
        default:
            return 1;
    }
}

KvRelayBit kvRelayBit(const KvDevice& device, std::int32_t number) {
    if (device.numbering == KvNumbering::HexChannel) return {number & ~0xF, number & 0xF};
    return {number - number % 100, number % 100};
}
