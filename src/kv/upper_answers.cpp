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

ResultCode kvCheckRecords(const std::uint8_t* answer, int count, int values, KvRecordForm form) {
    if (count == kKvShortAnswerLength) return kvErrorCode(answer);
    // The last record has CR LF in place of its separator: n records take width × n + 1.
    if (values < 0 ||
        static_cast<long long>(count) - 1 < static_cast<long long>(kvRecordWidth(form)) * values) {
        return RESULT_SHORT_RESPONSE;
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
