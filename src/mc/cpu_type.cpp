// Asking the controller for its CPU model: 16 bytes of name and a model code.
#include <cstring>

#include "mc/mc.h"

namespace {
constexpr std::uint16_t kCpuModelRead = 0x0101;
constexpr std::uint16_t kNoSubcommand = 0x0000;
constexpr int kModelNameSize = 16;
}  // namespace

ResultCode mcGetCpuType(int ch, char* name, std::uint16_t* code) {
    if (name == nullptr && code == nullptr) return RESULT_BAD_ARGUMENT;
    const McCoding coding = mcCoding(ch);
    if (coding.frame == McFrame::k1E) return RESULT_NOT_SUPPORTED;

    int lengthOffset = 0;
    const int header = mcBuildHeader(ch, kCpuModelRead, kNoSubcommand, 0, &lengthOffset);
    mcSetRequestLength(g_state[ch].sendBuffer, coding, lengthOffset, header);
    const int codeSize = coding.ascii ? 4 : 2;
    int offset = 0;
    const ResultCode r = mcExchange(ch, header, kModelNameSize + codeSize, &offset, false);
    if (r != RESULT_OK) return r;

    const std::uint8_t* data = g_state[ch].receiveBuffer + offset;
    // The name is copied as it stands, without a terminating zero.
    if (name != nullptr) std::memcpy(name, data, kModelNameSize);
    if (code != nullptr) *code = mcDataWord(coding, data + kModelNameSize);
    return RESULT_OK;
}
