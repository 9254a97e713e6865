// 3E and 4E frames: requests "50 00" / "54 00" (ASCII "5000" / "5400"), answers
// "D0 00" / "D4 00" with the routing fields of the request, a length, the end code and
// the data, or on error a block of the routing fields, command and subcommand.
#include <cstring>

#include "mc/mc_engine.h"

namespace sim {

namespace {

struct Layout {
    std::size_t subheader;  // bytes or characters of the subheader (4E: with serial, zeros)
    std::size_t lengthEnd;  // where the request data length field ends
};

Layout layoutOf(McFrame frame, bool ascii) {
    if (frame == McFrame::E3) return ascii ? Layout{4, 18} : Layout{2, 9};
    return ascii ? Layout{12, 26} : Layout{6, 13};
}

const char* requestSubheader(McFrame frame, bool ascii) {
    if (ascii) return frame == McFrame::E3 ? "5000" : "5400";
    return frame == McFrame::E3 ? "\x50\x00" : "\x54\x00";
}

std::size_t subheaderSize(bool ascii) {
    return ascii ? 4 : 2;
}

}  // namespace

std::size_t McEngine::requestLength3E(const std::uint8_t* data, std::size_t n) const {
    const char* sub = requestSubheader(frame_, ascii_);
    for (std::size_t i = 0; i < subheaderSize(ascii_) && i < n; ++i) {
        if (data[i] != static_cast<std::uint8_t>(sub[i])) return n;  // not a request: take all
    }
    Layout l = layoutOf(frame_, ascii_);
    if (n < l.lengthEnd) return 0;
    McReader r(data + l.lengthEnd - (ascii_ ? 4 : 2), ascii_ ? 4 : 2, ascii_);
    std::uint32_t length = 0;
    if (!r.u16(length)) return n;
    return n >= l.lengthEnd + length ? l.lengthEnd + length : 0;
}

std::vector<std::uint8_t> McEngine::answer3E(const std::uint8_t* request, std::size_t n) {
    Layout l = layoutOf(frame_, ascii_);
    std::size_t sh = subheaderSize(ascii_);
    if (n < l.lengthEnd || std::memcmp(request, requestSubheader(frame_, ascii_), sh) != 0) {
        return {};  // not a request of this frame: a controller stays silent
    }
    McReader head(request + sh, l.lengthEnd - sh, ascii_);
    std::uint32_t serial = 0, zeros = 0, net = 0, pc = 0, io = 0, stn = 0, length = 0;
    if (frame_ == McFrame::E4 && (!head.u16(serial) || !head.u16(zeros) || zeros != 0)) return {};
    if (!head.u8(net) || !head.u8(pc) || !head.u16(io) || !head.u8(stn) || !head.u16(length)) {
        return {};
    }

    // The rest: CPU watch timer, command, subcommand and the command's fields.
    McReader r(request + l.lengthEnd, n - l.lengthEnd, ascii_);
    std::uint32_t timer = 0, command = 0, sub = 0;
    McWriter data(ascii_);
    McError error = McError::None;
    bool forced = false;
    if (!r.u16(timer) || !r.u16(command) || !r.u16(sub)) {
        error = readerError(r);
    } else if (length != n - l.lengthEnd) {
        error = McError::Length;
    } else if (endCodeFault_.take()) {
        forced = true;
    } else {
        error = run3E(command, sub, r, data);
    }
    std::uint16_t endCode = forced ? faultEndCode_ : mcEndCode3E(error);

    McWriter w(ascii_);
    if (ascii_) {
        w.raw(frame_ == McFrame::E3 ? "D000" : "D400");
    } else {
        const std::uint8_t sub3E[] = {0xD0, 0x00}, sub4E[] = {0xD4, 0x00};
        w.raw(frame_ == McFrame::E3 ? sub3E : sub4E, 2);
    }
    if (frame_ == McFrame::E4) {
        w.u16(serial);
        w.u16(0);
    }
    w.u8(net);
    w.u8(pc);
    w.u16(io);
    w.u8(stn);
    std::vector<std::uint8_t>& body = data.out();
    if (endCode != 0) {
        McWriter block(ascii_);
        block.u8(net);
        block.u8(pc);
        block.u16(io);
        block.u8(stn);
        block.u16(command);
        block.u16(sub);
        body = block.out();
    } else if (!body.empty() && fewDataFault_.take()) {
        std::size_t drop = std::size_t{fewWords_} * (ascii_ ? 4 : 2);
        body.resize(body.size() > drop ? body.size() - drop : 0);
    }
    w.u16(static_cast<std::uint32_t>((ascii_ ? 4 : 2) + body.size()));
    w.u16(endCode);
    w.raw(body.data(), body.size());
    std::vector<std::uint8_t> out = std::move(w.out());
    if (subheaderFault_.take()) {
        // The other frame's subheader, as a controller set up for it would answer.
        const char* wrong = ascii_ ? (frame_ == McFrame::E3 ? "D400" : "D000")
                                   : (frame_ == McFrame::E3 ? "\xD4\x00" : "\xD0\x00");
        std::memcpy(out.data(), wrong, sh);
    }
    return out;
}

}  // namespace sim
