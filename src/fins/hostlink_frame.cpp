// Host Link request frames and the answer check.
#include <cstring>

#include "core/checks.h"
#include "core/text_fields.h"
#include "fins/hostlink.h"
#include "fins/response.h"

namespace {

constexpr char kHostLinkStart = '@';
constexpr char kHostLinkHeaderCode[] = "FA";
// ICF, RSV and GCT of the long form: a command with network fields, through gateway
// count 7 whatever GCT holds.
constexpr char kHostLinkLongIcfToGct[] = "800007";
constexpr char kHostLinkShortIcf[] = "00";
constexpr char kHostLinkSid[] = "00";
constexpr char kAnswerIcfShort[] = "40";
constexpr char kAnswerIcfLong[] = "C0";
constexpr int kAnswerIcfAt = 7;
constexpr int kEndCodeDigits = 4;

void putByteText(FrameWriter& w, std::int32_t v) {
    w.putHex(static_cast<std::uint32_t>(v) & 0xFF, 2);
}

}  // namespace

bool hostLinkLongForm(const FinsConfig& fins) {
    return fins.DNA != 0 || fins.DA1 != 0;
}

int hostLinkBuildHeader(FrameWriter& w, const FinsConfig& fins, std::uint16_t command) {
    const int start = w.pos;
    w.putByte(kHostLinkStart);
    w.putDec(static_cast<std::uint32_t>(fins.UnitNumber), 2);
    w.putText(kHostLinkHeaderCode);
    w.putHex(static_cast<std::uint32_t>(fins.ResponseWaitTime), 1);
    if (hostLinkLongForm(fins)) {
        w.putText(kHostLinkLongIcfToGct);
        putByteText(w, fins.DNA);
        putByteText(w, fins.DA1);
        putByteText(w, fins.DA2);
        putByteText(w, fins.SNA);
        putByteText(w, fins.SA1);
        putByteText(w, fins.SA2);
    } else {
        w.putText(kHostLinkShortIcf);
        putByteText(w, fins.DA2);
        putByteText(w, fins.SA2);
    }
    w.putText(kHostLinkSid);
    w.putHex(command, 4);
    return w.pos - start;
}

void hostLinkFinish(FrameWriter& w) {
    if (w.overflow) return;
    w.putHex(xor8(w.buffer, w.pos), 2);
    w.putText("*\r");
}

EndRule hostLinkEndRule() {
    return endsWithRule('*', '\r', kHostLinkTrailer);
}

ResultCode hostLinkCheckAnswer(const std::uint8_t* text, int count, const FinsConfig& fins,
                               Answer& answer) {
    answer = Answer{.endCode = 0, .dataOffset = 0, .dataLength = 0};
    if (count < kHostLinkTrailer || count > kBufferSize || text[count - 2] != '*' ||
        text[count - 1] != '\r') {
        return RESULT_BAD_RESPONSE;
    }
    const int body = count - kHostLinkTrailer;  // the characters the FCS covers
    if (!checkTextMatches(text + body, xor8(text, body))) return RESULT_SUM_CHECK_ERROR;

    char prefix[6];
    FrameWriter p = frameWriter(reinterpret_cast<std::uint8_t*>(prefix), 5);
    p.putByte(kHostLinkStart);
    p.putDec(static_cast<std::uint32_t>(fins.UnitNumber), 2);
    p.putText(kHostLinkHeaderCode);
    prefix[5] = '\0';
    if (!textAt(text, body, 0, prefix)) return RESULT_BAD_RESPONSE;

    const bool longForm = hostLinkLongForm(fins);
    if (!textAt(text, body, kAnswerIcfAt, longForm ? kAnswerIcfLong : kAnswerIcfShort)) {
        return RESULT_BAD_RESPONSE;
    }
    // The end code must have arrived: read from the cleared rest of the buffer it would be
    // 0, and a failed write would pass as done.
    const int endAt = longForm ? kHostLinkLongEndCode : kHostLinkShortEndCode;
    if (body - endAt < kEndCodeDigits) return RESULT_BAD_RESPONSE;
    answer.endCode =
        static_cast<std::uint16_t>(hexField(text + endAt, kEndCodeDigits) & kFinsEndCodeMask);
    const int dataAt = endAt + kEndCodeDigits;
    if (dataAt < body) {
        answer.dataOffset = dataAt;
        answer.dataLength = body - dataAt;
    }
    return RESULT_OK;
}
