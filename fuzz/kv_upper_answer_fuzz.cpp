// libFuzzer harness for the KV upper-link answer checks and the taking of values from a
// read answer.
//
// Input: byte 0 selects the check (0 to 2: the "OK", "CC" and "CF" replies; 3 to 6: a read
// of the word, contact, first-value or second-value form; any other value as its low
// three bits modulo 7); byte 1 is the number of values a read asks for (0 to 255). The
// rest is the answer as received (at most one answer area).
//
// Build and run: scripts/fuzz.sh (libFuzzer, from the committed seeds); the seeds are
// replayed as a test in every build.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kv/upper_link.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int check = (data[0] & 7) % 7;
    const int values = data[1];
    const std::size_t count = size - 2 > kKvAreaSize ? kKvAreaSize : size - 2;

    // Exactly the bytes that arrived, so that any read past the count is caught.
    std::unique_ptr<std::uint8_t[]> answer(new std::uint8_t[count == 0 ? 1 : count]);
    if (count > 0) std::memcpy(answer.get(), data + 2, count);
    const int n = static_cast<int>(count);

    if (check < 3) {
        static const char* const kReplies[] = {"OK", "CC", "CF"};
        const ResultCode r = kvCheckReply(answer.get(), n, kReplies[check]);
        // Success only for exactly the expected two characters and their line end.
        if (r == RESULT_OK && (n != 4 || std::memcmp(answer.get(), kReplies[check], 2) != 0)) {
            std::abort();
        }
        return 0;
    }
    const auto form = static_cast<KvRecordForm>(check - 3);
    const ResultCode r = kvCheckRecords(answer.get(), n, values, form);
    if (n == 4 && r == RESULT_OK) std::abort();  // a 4-byte answer never carries values
    if (r != RESULT_OK) return 0;
    // Accepted: the answer is exactly the records of its values, written as the controller
    // writes them, and nothing else; rebuilt from the decoded values it must match byte for
    // byte (so stray bytes, extra records and loose separators never pass).
    if (values < 1 || kvRecordWidth(form) * values + 1 != n) std::abort();
    std::string rebuilt;
    char record[16];
    std::vector<std::uint16_t> first(values), second(values), contact(values);
    kvRecordValues(answer.get(), values, form, first.data());
    if (form != KvRecordForm::Word) {
        kvRecordValues(answer.get(), values, KvRecordForm::Contact, contact.data());
        kvRecordValues(answer.get(), values, KvRecordForm::FirstValue, first.data());
        kvRecordValues(answer.get(), values, KvRecordForm::SecondValue, second.data());
    }
    for (int k = 0; k < values; ++k) {
        if (form == KvRecordForm::Word) {
            std::snprintf(record, sizeof record, "%04X", first[k]);
        } else {
            std::snprintf(record, sizeof record, "%c,%04X,%04X", contact[k] ? '1' : '0',
                          first[k], second[k]);
        }
        rebuilt += (k > 0 ? " " : "") + std::string(record);
    }
    rebuilt += "\r\n";
    if (rebuilt.size() != count || std::memcmp(rebuilt.data(), answer.get(), count) != 0) {
        std::abort();
    }
    return 0;
}
