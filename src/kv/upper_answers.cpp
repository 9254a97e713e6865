// Upper-link answer checks: the two-character answers and the records of a read.
#include "core/text_fields.h"
#include "kv/upper_link.h"

ResultCode kvErrorCode(const std::uint8_t* answer) {
    const std::int32_t code = signedHexField(answer, 2);
    return code > 0 ? static_cast<ResultCode>(code) : RESULT_BAD_RESPONSE;
}

ResultCode kvCheckReply(const std::uint8_t* answer, int count, const char* expected) {
    if (count != kKvShortAnswerLength) return RESULT_SHORT_RESPONSE;
    if (answer[0] == static_cast<std::uint8_t>(expected[0]) &&
        answer[1] == static_cast<std::uint8_t>(expected[1])) {
        return RESULT_OK;
    }
    return kvErrorCode(answer);
}

int kvRecordWidth(KvRecordForm form) {
    return form == KvRecordForm::Word ? 5 : 12;
}

namespace {

// The controller writes each value of a ".H" read as four upper-case hexadecimal digits.
bool isHexValue(const std::uint8_t* text) {
    return isUpperHexWord(text);
}

// One record without its separator: "XXXX", or "c,XXXX,XXXX" with a contact of 0 or 1.
bool isRecord(const std::uint8_t* record, KvRecordForm form) {
    if (form == KvRecordForm::Word) return isHexValue(record);
    return (record[0] == '0' || record[0] == '1') && record[1] == ',' && isHexValue(record + 2) &&
           record[6] == ',' && isHexValue(record + 7);
}

}  // namespace

ResultCode kvCheckRecords(const std::uint8_t* answer, int count, int values, KvRecordForm form) {
    if (count == kKvShortAnswerLength) return kvErrorCode(answer);
    if (values < 1) return RESULT_BAD_RESPONSE;
    // The last record has CR LF in place of its separator: n records take width × n + 1.
    const int width = kvRecordWidth(form);
    const long long exact = static_cast<long long>(width) * values + 1;
    if (count < exact) return RESULT_SHORT_RESPONSE;
    // Anything more than the records asked for (stray bytes ahead of the answer, the rest of
    // an earlier one) makes every position uncertain: no value is taken from it.
    if (count > exact) return RESULT_BAD_RESPONSE;
    if (form == KvRecordForm::Word) {
        // The common read, a run of words: each "XXXX " with CR LF after the last.
        const int lastAt = 5 * (values - 1);
        for (int at = 0; at < lastAt; at += 5) {
            if (!isUpperHexWord(answer + at) || answer[at + 4] != ' ') return RESULT_BAD_RESPONSE;
        }
        return isUpperHexWord(answer + lastAt) && answer[lastAt + 4] == 0x0D &&
                       answer[lastAt + 5] == 0x0A
                   ? RESULT_OK
                   : RESULT_BAD_RESPONSE;
    }
    for (int k = 0; k < values; ++k) {
        const std::uint8_t* record = answer + static_cast<long long>(width) * k;
        if (!isRecord(record, form)) return RESULT_BAD_RESPONSE;
        const bool last = k == values - 1;
        if (last ? record[width - 1] != 0x0D || record[width] != 0x0A : record[width - 1] != ' ') {
            return RESULT_BAD_RESPONSE;
        }
    }
    return RESULT_OK;
}

void kvRecordValues(const std::uint8_t* answer, int n, KvRecordForm form, std::uint16_t* out) {
    const int width = kvRecordWidth(form);
    if (form == KvRecordForm::Contact) {
        for (int k = 0; k < n; ++k) out[k] = answer[width * k] == '0' ? 0 : 1;
        return;
    }
    // Accepted records hold four upper-case digits where the value is.
    if (form == KvRecordForm::Word) {
        for (int k = 0; k < n; ++k) out[k] = hexWordOfDigits(answer + 5 * k);
        return;
    }
    const std::uint8_t* values = answer + (form == KvRecordForm::FirstValue ? 2 : 7);
    for (int k = 0; k < n; ++k) out[k] = hexWordOfDigits(values + 12 * k);
}
