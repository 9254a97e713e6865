// Asking the controller for its CPU model: 16 bytes of name and a model code.
#include <cstring>

#include "mc/mc.h"

namespace {
constexpr int kModelNameSize = 16;
}  // namespace

ResultCode mcGetCpuType(int ch, char* name, std::uint16_t* code) {
    if (name == nullptr && code == nullptr) return RESULT_BAD_ARGUMENT;
    McCoding coding{};
    const ResultCode known = mcChannelCoding(kMcEthernet, ch, &coding);
    if (known != RESULT_OK) return known;
    if (coding.frame == McFrame::k1E) return RESULT_NOT_SUPPORTED;

    const McLink& link = *kMcEthernet.link;
    int lengthOffset = 0;
    const int header = link.begin(ch, coding, McCommand::kCpuModel, &lengthOffset);
    const int length = link.finish(ch, coding, lengthOffset, header);
    const int codeSize = coding.ascii ? 4 : 2;
    int offset = 0;
    const ResultCode r =
        link.exchange(ch, coding, length, kModelNameSize + codeSize, &offset, false);
    if (r != RESULT_OK) return r;

    const std::uint8_t* data = g_state[ch].receiveBuffer + offset;
    // The name is copied as it stands, without a terminating zero.
    if (name != nullptr) std::memcpy(name, data, kModelNameSize);
    if (code != nullptr) *code = mcDataWord(coding, data + kModelNameSize);
    return RESULT_OK;
}
