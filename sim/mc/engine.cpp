/*
 * Holds the part of the MC engine that is common to the frames: it sets the point limits, sends
 * received bytes to the 1E or the 3E/4E framing and maps commands to operations. A transport first
 * asks requestLength how many bytes make up a request, then passes them to answer. The framing
 * code reads the header and calls run1E or run3E with the reader standing at the command's own
 * fields and a writer that collects the answer data.
 */
#include "mc/mc_engine.h"

namespace sim {

namespace {

// Points one request may carry, as the controller checks them.
struct FrameLimits {
    McFrame frame;
    std::uint32_t words, bits, randomRead, randomWrite, bufferBytes;
};

// 1E has a random read limit of 0, matching kOps1E, which has no such operation.
constexpr FrameLimits kFrameLimits[] = {
    {McFrame::E1, 256, 256, 0, 80, 256},
    {McFrame::E3, 960, 7168, 192, 160, 1920},
    {McFrame::E4, 960, 7168, 192, 160, 1920},
};

}  // namespace

// Command and subcommand must both match: 0x0401 reads words with subcommand 0 and bits with 1.
const McEngine::OpRow3E McEngine::kOps3E[] = {
    {0x0401, 0x0000, &McEngine::readWords},  {0x0401, 0x0001, &McEngine::readBits},
    {0x1401, 0x0000, &McEngine::writeWords}, {0x1401, 0x0001, &McEngine::writeBits},
    {0x0403, 0x0000, &McEngine::randomRead}, {0x1402, 0x0000, &McEngine::randomWrite},
    {0x0601, 0x0000, &McEngine::bufferRead}, {0x1601, 0x0000, &McEngine::bufferWrite},
    {0x0101, 0x0000, &McEngine::cpuRead},
};

// Each command here also needs a row in kLayouts1E (frame_1e.cpp), since a command without a known
// length is answered with an error before run1E is reached.
const McEngine::OpRow1E McEngine::kOps1E[] = {
    {0x00, &McEngine::readBits},    {0x01, &McEngine::readWords},     {0x02, &McEngine::writeBits},
    {0x03, &McEngine::writeWords},  {0x05, &McEngine::randomWrite1E}, {0x0E, &McEngine::bufferRead},
    {0x0F, &McEngine::bufferWrite},
};

// Uses up one occurrence of a fault. A count of 0 while on means no limit; with left = 2 the first
// two calls return true, the second also switching the fault off, and the third returns false.
// Call it only where the fault can take effect, as asking already consumes a count.
bool McEngine::Limited::take() {
    if (!on) return false;
    if (left > 0 && --left == 0) on = false;
    return true;
}

McEngine::McEngine(McFrame frame, bool ascii, const McDeviceSet& devices)
    : frame_(frame),
      ascii_(ascii),
      devices_(devices),
      cpuName_("SIM-CPU         "),
      cpuCode_(0x0001) {
    for (const auto& l : kFrameLimits) {
        if (l.frame == frame) {
            limits_ = {l.words, l.bits, l.randomRead, l.randomWrite, l.bufferBytes};
        }
    }
}

// 0 means that more bytes are needed; input that cannot be framed gives n, so that it is consumed
// whole instead of blocking the stream.
std::size_t McEngine::requestLength(const std::uint8_t* data, std::size_t n) {
    return frame_ == McFrame::E1 ? requestLength1E(data, n) : requestLength3E(data, n);
}

std::vector<std::uint8_t> McEngine::answer(const std::uint8_t* request, std::size_t n) {
    if (request == nullptr || n == 0) return {};
    return frame_ == McFrame::E1 ? answer1E(request, n) : answer3E(request, n);
}

McError McEngine::run3E(std::uint32_t command, std::uint32_t sub, McReader& r, McWriter& data) {
    for (const auto& row : kOps3E) {
        if (row.command != command || row.sub != sub) continue;
        bool optional = row.op == &McEngine::bufferRead || row.op == &McEngine::bufferWrite ||
                        row.op == &McEngine::cpuRead;
        // Leaving the loop gives the same Command error as an unknown command, so a set without
        // these operations answers C059.
        if (optional && !devices_.bufferAndCpu) break;
        return (this->*row.op)(r, data);
    }
    return McError::Command;
}

McError McEngine::run1E(std::uint32_t command, McReader& r, McWriter& data) {
    for (const auto& row : kOps1E) {
        if (row.command != command) continue;
        bool optional = row.op == &McEngine::bufferRead || row.op == &McEngine::bufferWrite;
        if (optional && !devices_.bufferAndCpu) break;
        return (this->*row.op)(r, data);
    }
    return McError::Command;
}

std::unique_ptr<Engine> makeMcEngine(McFrame frame, bool ascii) {
    return std::make_unique<McEngine>(frame, ascii);
}

}  // namespace sim
