// Decoding FINS answers over UDP and TCP.
#include "fins/response.h"

#include "fins/areas.h"
#include "fins/frame.h"

namespace {

// The end code lies at byte 12 and the data at 14; over TCP both move 16 bytes on, to 28 and 30.
constexpr int kFinsEndCodeOffset = kFinsHeaderSize + kFinsCommandSize;
constexpr int kFinsDataOffset = kFinsEndCodeOffset + kFinsEndCodeSize;
// The shortest TCP answer that carries a FINS answer with its end code.
constexpr int kFinsTcpMinimumAnswer = kFinsTcpHeaderSize + kFinsDataOffset;

bool hasMagic(const std::uint8_t* bytes) {
    return bytes[0] == 'F' && bytes[1] == 'I' && bytes[2] == 'N' && bytes[3] == 'S';
}

constexpr int kMaxNode = 254;

}  // namespace

ResultCode finsCheckResponse(const std::uint8_t* bytes, int count, bool tcp, Answer& answer) {
    answer = Answer{.endCode = 0, .dataOffset = 0, .dataLength = 0};
    if (count < 0 || count > kBufferSize) return RESULT_BAD_RESPONSE;
    int start = 0;
    if (!tcp) {
        if (count < kFinsDataOffset) return RESULT_BAD_RESPONSE;
    } else {
        if (count < kFinsTcpHeaderSize || !hasMagic(bytes)) return RESULT_BAD_RESPONSE;
        const std::uint32_t length = finsGet32(bytes + kFinsTcpLengthOffset);
        if (length != static_cast<std::uint32_t>(count - kFinsTcpLengthExcluded)) {
            return RESULT_BAD_RESPONSE;
        }
        if (finsGet32(bytes + kFinsTcpCommandOffset) == FINS_TCP_ERROR) {
            answer.endCode = kFinsTcpErrorEndCode;
            return RESULT_CONNECTION_CLOSED;
        }
        if (count < kFinsTcpMinimumAnswer) return RESULT_BAD_RESPONSE;
        start = kFinsTcpHeaderSize;
    }
    answer.endCode =
        finsEndCode(bytes[start + kFinsEndCodeOffset], bytes[start + kFinsEndCodeOffset + 1]);
    if (start + kFinsDataOffset < count) {
        answer.dataOffset = start + kFinsDataOffset;
        answer.dataLength = count - answer.dataOffset;
    }
    return RESULT_OK;
}

ResultCode finsCheckNodeAnswer(const std::uint8_t* bytes, int count, std::uint8_t& node) {
    node = 0;
    if (count < kFinsNodeAnswerSize || count > kBufferSize || !hasMagic(bytes) ||
        finsGet32(bytes + kFinsTcpCommandOffset) != FINS_TCP_NODE_ANSWER) {
        return RESULT_BAD_RESPONSE;
    }
    const std::uint32_t error = finsGet32(bytes + kFinsTcpErrorOffset);
    // The controller's error code becomes the result itself, and `node` stays 0.
    if (error != 0) return error;
    const std::uint32_t client = finsGet32(bytes + kFinsNodeClientOffset);
    // The range is checked on all 32 bits before narrowing; otherwise 261 would pass as node 5.
    if (client < 1 || client > kMaxNode) return RESULT_BAD_RESPONSE;
    node = static_cast<std::uint8_t>(client);
    return RESULT_OK;
}

ResultCode finsWalkMultipleRead(const FinsCoding& coding, const std::uint8_t* data, int length,
                                int records, std::uint16_t* values) {
    const int unit = coding.unit;
    int pos = 0;
    for (int i = 0; i < records; ++i) {
        if (length - pos < unit) return RESULT_SHORT_RESPONSE;
        const int size = finsElementSize(static_cast<std::uint8_t>(coding.get(data + pos, 1)));
        pos += unit;
        if ((size != 1 && size != 2) || length - pos < size * unit) return RESULT_SHORT_RESPONSE;
        values[i] = static_cast<std::uint16_t>(coding.get(data + pos, size));
        pos += size * unit;
    }
    return RESULT_OK;
}

ResultCode finsWalkMultipleRead(const std::uint8_t* data, int length, int records,
                                std::uint16_t* values) {
    return finsWalkMultipleRead(kFinsBinaryCoding, data, length, records, values);
}
