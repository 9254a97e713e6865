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
bool isHexDigit(std::uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

bool isHexValue(const std::uint8_t* text) {
    return isHexDigit(text[0]) && isHexDigit(text[1]) && isHexDigit(text[2]) && isHexDigit(text[3]);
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

std::uint16_t kvRecordValue(const std::uint8_t* answer, int index, KvRecordForm form) {
    const std::uint8_t* record = answer + kvRecordWidth(form) * index;
    switch (form) {
        case KvRecordForm::Word:
            return static_cast<std::uint16_t>(hexField(record, 4));
        case KvRecordForm::Contact:
            return record[0] == '0' ? 0 : 1;
        case KvRecordForm::FirstValue:
            return static_cast<std::uint16_t>(hexField(record + 2, 4));
        default:
            return static_cast<std::uint16_t>(hexField(record + 7, 4));
    }
}
