// Serial MC frames: cutting requests from the line, checking their framing and sum check,
// reading their headers, and framing the answers (ACK, NAK, STX with data, format 3's
// GG/NN and QACK/QNAK, the binary form with its DLE doubling), with the answer faults.
#include <cstdio>
#include <cstring>

#include "mc/mc_serial_engine.h"

namespace sim {

namespace {

constexpr std::uint8_t STX = 0x02, ETX = 0x03, ENQ = 0x05, ACK = 0x06, LF = 0x0A, FF = 0x0C,
                       CR = 0x0D, DLE = 0x10, NAK = 0x15;

constexpr std::size_t kInvalid = static_cast<std::size_t>(-1);
// A stream that shows no end of frame within this many bytes is taken whole (and ignored).
constexpr std::size_t kMaxFrame = 8192;
constexpr std::size_t kRecordSize = 4096;
constexpr std::uint16_t kSumError1C = 0x02, kSumError = 0x7153;

std::uint8_t sumOf(const std::uint8_t* p, std::size_t n) {
    unsigned s = 0;
    for (std::size_t i = 0; i < n; ++i) s += p[i];
    return static_cast<std::uint8_t>(s);
}

void appendHex(std::vector<std::uint8_t>& out, std::uint32_t value, int digits) {
    char buf[12];
    std::snprintf(buf, sizeof buf, "%0*X", digits, value);
    out.insert(out.end(), buf, buf + digits);
}

bool sumMatches(std::uint8_t sum, const std::uint8_t* chars) {
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02X", sum);
    return chars[0] == static_cast<std::uint8_t>(buf[0]) &&
           chars[1] == static_cast<std::uint8_t>(buf[1]);
}

// The value of `width` upper-case hexadecimal characters at `at`: -2 when the bytes have
// not all arrived, -1 when one is not a digit.
long hexAt(const std::uint8_t* d, std::size_t n, std::size_t at, std::size_t width) {
    if (at + width > n) return -2;
    long v = 0;
    for (std::size_t i = 0; i < width; ++i) {
        std::uint8_t c = d[at + i];
        int x = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (x < 0) return -1;
        v = v * 16 + x;
    }
    return v;
}

// The first position from `from` on that holds one of the bytes, or n.
std::size_t findAny(const std::uint8_t* d, std::size_t n, std::size_t from, std::uint8_t a,
                    std::uint8_t b) {
    for (std::size_t i = from; i < n; ++i) {
        if (d[i] == a || d[i] == b) return i;
    }
    return n;
}

}  // namespace

bool McSerialEngine::Limited::take() {
    if (!on) return false;
    if (left > 0 && --left == 0) on = false;
    return true;
}

McSerialEngine::McSerialEngine(McSerialFrame frame, int format, bool sumCheck,
                               const McDeviceSet& devices)
    : frame_(frame), format_(format), sumCheck_(sumCheck), devices_(devices) {
    if (binary()) frameId_[0] = 0xF9;
}

// Formats 1 and 2 end with no marker: the length follows from the command and its counts.
std::size_t McSerialEngine::asciiRequestLength(const std::uint8_t* d, std::size_t n) const {
    std::size_t pos = format_ == 2 ? 3 : 1;
    std::size_t fields = 0;  // where the command's fields begin
    long command = 0, sub = 0;
    char letters[2] = {0, 0};
    auto need = [](long v) { return v == -2 ? std::size_t{0} : kInvalid; };
    switch (frame_) {
        case McSerialFrame::C1:
            if (pos + 7 > n) return 0;
            letters[0] = static_cast<char>(d[pos + 4]);
            letters[1] = static_cast<char>(d[pos + 5]);
            fields = pos + 7;
            break;
        case McSerialFrame::C2:
            command = hexAt(d, n, pos + 6, 1);
            if (command < 0) return need(command);
            fields = pos + 7;
            break;
        case McSerialFrame::C3:
        case McSerialFrame::C4: {
            std::size_t at = pos + (frame_ == McSerialFrame::C3 ? 10 : 16);
            command = hexAt(d, n, at, 4);
            if (command < 0) return need(command);
            sub = hexAt(d, n, at + 4, 4);
            if (sub < 0) return need(sub);
            fields = at + 8;
            break;
        }
    }
    std::size_t body = 0;
    if (frame_ == McSerialFrame::C1) {
        std::size_t width = letters[0] == 'Q' || letters[0] == 'J' ? 7 : 5;
        bool known = std::strchr("QWJB", letters[0]) != nullptr && letters[0] != '\0';
        if (!known) return kInvalid;
        long count = 0;
        switch (letters[1]) {
            case 'R':
                body = width + 2;
                break;
            case 'W':
                count = hexAt(d, n, fields + width, 2);
                if (count < 0) return need(count);
                body = width + 2 +
                       static_cast<std::size_t>(count) *
                           (letters[0] == 'Q' || letters[0] == 'W' ? 4 : 1);
                break;
            case 'T':
                if (letters[0] != 'Q' && letters[0] != 'W') return kInvalid;
                count = hexAt(d, n, fields, 2);
                if (count < 0) return need(count);
                body = 2 + static_cast<std::size_t>(count) * (width + 4);
                break;
            default:
                return kInvalid;
        }
    } else {
        if (frame_ == McSerialFrame::C2) {
            static const std::uint16_t kCommands[8][2] = {{0, 0},      {0, 0},      {0x0401, 0},
                                                          {0x1401, 1}, {0x1401, 0}, {0x0403, 0},
                                                          {0, 0},      {0x1402, 0}};
            if (command > 7) return kInvalid;
            sub = kCommands[command][1];
            command = kCommands[command][0];
        }
        long count = 0, words = 0, dwords = 0;
        if (command == 0x0401 && (sub == 0 || sub == 1)) {
            body = 12;
        } else if (command == 0x1401 && (sub == 0 || sub == 1)) {
            count = hexAt(d, n, fields + 8, 4);
            if (count < 0) return need(count);
            body = 12 + static_cast<std::size_t>(count) * (sub == 0 ? 4 : 1);
        } else if ((command == 0x0403 || command == 0x1402) && sub == 0) {
            words = hexAt(d, n, fields, 2);
            if (words < 0) return need(words);
            dwords = hexAt(d, n, fields + 2, 2);
            if (dwords < 0) return need(dwords);
            bool read = command == 0x0403;
            body = 4 + static_cast<std::size_t>(words) * (read ? 8 : 12) +
                   static_cast<std::size_t>(dwords) * (read ? 8 : 16);
        } else {
            return kInvalid;
        }
    }
    return fields + body + (sumCheck_ ? 2 : 0);
}

std::size_t McSerialEngine::requestLength(const std::uint8_t* d, std::size_t n) {
    if (n == 0) return 0;
    if (binary()) {
        if (d[0] != DLE) return findAny(d, n, 1, DLE, DLE);
        if (n < 2) return 0;
        if (d[1] != STX) return findAny(d, n, 1, DLE, DLE);
        for (std::size_t i = 2; i + 1 < n;) {
            if (d[i] != DLE) {
                ++i;
                continue;
            }
            if (d[i + 1] == ETX) {
                std::size_t end = i + 2 + (sumCheck_ ? 2 : 0);
                return n >= end ? end : 0;
            }
            if (d[i + 1] == STX) return i;  // a new frame begins: the bytes before are broken
            i += 2;
        }
        return n > kMaxFrame ? n : 0;
    }
    if (d[0] == FF) {
        if (format_ != 4) return 1;
        if (n >= 2 && d[1] != CR) return 1;
        if (n >= 3) return d[2] == LF ? 3 : 1;
        return 0;
    }
    const std::uint8_t start = format_ == 3 ? STX : ENQ;
    if (d[0] != start) return findAny(d, n, 1, start, FF);
    // A start code inside a frame means the host gave up on it and began again.
    std::size_t restart = findAny(d, n, 1, start, FF);
    std::size_t len = 0;
    if (format_ == 3) {
        std::size_t etx = findAny(d, n, 1, ETX, ETX);
        if (restart < etx) return restart;
        if (etx == n) return n > kMaxFrame ? n : 0;
        len = etx + 1 + (sumCheck_ ? 2 : 0);
    } else if (format_ == 4) {
        for (std::size_t i = 1; i + 1 < n; ++i) {
            if (d[i] == CR && d[i + 1] == LF) {
                len = i + 2;
                break;
            }
        }
        if (len == 0) return restart < n ? restart : n > kMaxFrame ? n : 0;
        if (restart < len) return restart;
        return len;
    } else {
        len = asciiRequestLength(d, n);
        // A count too large for any request is refused at once rather than waited for.
        if (len == kInvalid || (len != 0 && len > kMaxFrame)) return restart;
        if (len == 0) return restart < n ? restart : n > kMaxFrame ? n : 0;
    }
    if (restart < len && restart < n) return restart;
    return n >= len ? len : 0;
}

std::vector<std::uint8_t> McSerialEngine::answer(const std::uint8_t* req, std::size_t n) {
    tags_.clear();
    lastSumAt_ = -1;
    if (req == nullptr || n == 0) return {};
    if (binary()) {
        if (n < 4 || req[0] != DLE || req[1] != STX) {
            record("garbage");
            return {};
        }
        // The bytes between DLE STX and DLE ETX, each doubled DLE taken once.
        std::vector<std::uint8_t> body;
        std::size_t trailer = 0;
        for (std::size_t i = 2; i + 1 < n;) {
            if (req[i] != DLE) {
                body.push_back(req[i++]);
                continue;
            }
            if (req[i + 1] == DLE) {
                body.push_back(DLE);
                i += 2;
                continue;
            }
            if (req[i + 1] == ETX) trailer = i;
            break;
        }
        if (trailer == 0) {
            record("garbage");
            return {};
        }
        std::size_t tail = n - (trailer + 2);
        bool sumOk =
            sumCheck_ ? tail == 2 && sumMatches(sumOf(body.data(), body.size()), req + trailer + 2)
                      : tail == 0;
        if (body.size() < 14 || body[2] != 0xF8) {
            record("badheader");
            return {};
        }
        Header h;
        h.echo.assign(body.begin() + 2, body.begin() + 10);
        h.command = body[10] | (body[11] << 8);
        h.sub = body[12] | (body[13] << 8);
        if (h.command == 0x1615 && h.sub == 0) {
            if (sumOk) ++opens_;
            record(sumOk ? "open" : "badopen");
            return {};
        }
        std::uint32_t length = body[0] | (body[1] << 8);
        McReader r(body.data() + 14, body.size() - 14, false);
        // A length field that disagrees with the frame is refused as too short or long.
        return serve({}, h, r, sumOk, length != body.size() - 2 ? McError::Length : McError::None);
    }
    if (req[0] == FF) {
        bool ok = format_ == 4 ? n == 3 && req[1] == CR && req[2] == LF : n == 1;
        if (ok) ++opens_;
        record(ok ? "open" : "badopen");
        return {};
    }
    const std::uint8_t start = format_ == 3 ? STX : ENQ;
    std::size_t end = n;
    bool framed = req[0] == start;
    if (framed && format_ == 4) {
        framed = end >= 3 && req[end - 2] == CR && req[end - 1] == LF;
        if (framed) end -= 2;
    }
    bool sumOk = true;
    if (framed && sumCheck_) {
        framed = end >= 3;
        if (framed) {
            sumOk = sumMatches(sumOf(req + 1, end - 3), req + end - 2);
            end -= 2;
        }
    }
    if (framed && format_ == 3) {
        framed = end >= 2 && req[end - 1] == ETX;
        if (framed) --end;
    }
    if (!framed) {
        record("garbage");
        return {};
    }
    std::size_t pos = 1;
    std::vector<std::uint8_t> block;
    if (format_ == 2) {
        if (end < 3 || hexAt(req, end, 1, 2) < 0) {
            record("badheader");
            return {};
        }
        block.assign(req + 1, req + 3);
        pos = 3;
    }
    McReader hr(req + pos, end - pos, true);
    Header h;
    std::vector<std::uint8_t> id;
    std::uint32_t v = 0;
    bool ok = true;
    std::size_t echo = 0;
    switch (frame_) {
        case McSerialFrame::C1:
            ok = hr.u8(v) && hr.u8(v) && hr.raw(2, id) && hr.digits(1, 16, v);
            if (ok) {
                h.letters[0] = static_cast<char>(id[0]);
                h.letters[1] = static_cast<char>(id[1]);
            }
            echo = 4;
            break;
        case McSerialFrame::C2:
            ok = hr.raw(2, id) && id[0] == 'F' && id[1] == 'B' && hr.u8(v) && hr.u8(v) &&
                 hr.digits(1, 16, h.command);
            echo = 6;
            break;
        case McSerialFrame::C3:
            ok = hr.raw(2, id) && id[0] == 'F' && id[1] == '9' && hr.u32(v) && hr.u16(h.command) &&
                 hr.u16(h.sub);
            echo = 10;
            break;
        case McSerialFrame::C4:
            ok = hr.raw(2, id) && id[0] == 'F' && id[1] == '8' && hr.u8(v) && hr.u8(v) &&
                 hr.u8(v) && hr.u16(v) && hr.u8(v) && hr.u8(v) && hr.u16(h.command) &&
                 hr.u16(h.sub);
            echo = 16;
            break;
    }
    if (!ok) {
        record("badheader");
        return {};
    }
    h.echo.assign(req + pos, req + pos + echo);
    std::size_t fields = pos + hr.position();
    McReader r(req + fields, end - fields, true);
    return serve(block, h, r, sumOk, McError::None);
}

std::uint16_t McSerialEngine::errorCode(McError e) const {
    if (frame_ != McSerialFrame::C1) return mcEndCode3E(e);
    switch (e) {
        case McError::Length:
            return 0x03;
        case McError::Ascii:
            return 0x07;
        default:
            return 0x06;
    }
}

std::vector<std::uint8_t> McSerialEngine::serve(const std::vector<std::uint8_t>& block,
                                                const Header& h, McReader& r, bool sumOk,
                                                McError framing) {
    if (opens_ == 0 && devices_.openingFrame) tag("noopen");
    Kind kind = Kind::Nak;
    std::uint16_t code = 0;
    std::vector<std::uint8_t> data;
    if (!sumOk) {
        tag("badsum");
        code = frame_ == McSerialFrame::C1 ? kSumError1C : kSumError;
    } else if (endCodeFault_.take()) {
        tag("endcode");
        code = faultEndCode_;
    } else if (framing != McError::None) {
        code = errorCode(framing);
    } else {
        McWriter w(!binary());
        bool hasData = false;
        McError e = run(h, r, w, hasData);
        if (e != McError::None) {
            code = errorCode(e);
        } else {
            kind = hasData ? Kind::Data : Kind::Ack;
            data = std::move(w.out());
        }
    }
    if (kind == Kind::Data && fewDataFault_.take()) {
        tag("fewdata");
        std::size_t drop = std::size_t{fewWords_} * (binary() ? 2 : 4);
        data.resize(drop >= data.size() ? 0 : data.size() - drop);
    }
    auto out = build(block, h, kind, code, std::move(data));
    record(tags_.empty() ? "none" : tags_);
    return out;
}

std::vector<std::uint8_t> McSerialEngine::build(const std::vector<std::uint8_t>& block,
                                                const Header& h, Kind kind, std::uint16_t code,
                                                std::vector<std::uint8_t> data) {
    std::vector<std::uint8_t> echo = h.echo;
    if (frame_ != McSerialFrame::C1 && frameIdFault_.take()) {
        tag("frameid");
        echo[0] = frameId_[0];
        if (!binary()) echo[1] = frameId_[1];
    }
    std::vector<std::uint8_t> out;
    auto appendSum = [&](std::uint8_t sum) {
        std::vector<std::uint8_t> chars;
        if (sumFault_.take()) {
            tag("sum_" + sumFaultKind_);
            if (sumFaultKind_ == "missing") return;
            if (sumFaultKind_ == "wrong") sum = static_cast<std::uint8_t>(sum + 1);
            appendHex(chars, sum, 2);
            if (sumFaultKind_ == "lower") {
                for (auto& c : chars) {
                    if (c >= 'A' && c <= 'F') c = static_cast<std::uint8_t>(c - 'A' + 'a');
                }
            }
        } else {
            appendHex(chars, sum, 2);
        }
        lastSumAt_ = static_cast<long>(out.size());
        out.insert(out.end(), chars.begin(), chars.end());
    };
    if (binary()) {
        std::vector<std::uint8_t> body;
        std::size_t length = 12 + data.size();
        body.push_back(static_cast<std::uint8_t>(length & 0xFF));
        body.push_back(static_cast<std::uint8_t>(length >> 8));
        body.insert(body.end(), echo.begin(), echo.end());
        body.push_back(0xFF);
        body.push_back(0xFF);
        body.push_back(static_cast<std::uint8_t>(code & 0xFF));
        body.push_back(static_cast<std::uint8_t>(code >> 8));
        body.insert(body.end(), data.begin(), data.end());
        out = {DLE, STX};
        for (std::uint8_t b : body) {
            out.push_back(b);
            if (b == DLE) out.push_back(DLE);
        }
        out.push_back(DLE);
        out.push_back(ETX);
        if (sumCheck_) appendSum(sumOf(body.data(), body.size()));
    } else {
        const bool c1 = frame_ == McSerialFrame::C1;
        out.reserve(40 + data.size());
        out.push_back(format_ == 3 || kind == Kind::Data ? STX : kind == Kind::Ack ? ACK : NAK);
        for (std::uint8_t b : block) out.push_back(b);
        out.insert(out.end(), echo.begin(), echo.end());
        if (format_ == 3) {
            const char* word = kind == Kind::Ack   ? (c1 ? "GG" : "QACK")
                               : kind == Kind::Nak ? (c1 ? "NN" : "QNAK")
                               : c1                ? ""
                                                   : "QACK";
            out.insert(out.end(), word, word + std::strlen(word));
        }
        if (kind == Kind::Nak) appendHex(out, code, c1 ? 2 : 4);
        out.insert(out.end(), data.begin(), data.end());
        if (format_ == 3 || kind == Kind::Data) {
            out.push_back(ETX);
            if (sumCheck_) appendSum(sumOf(out.data() + 1, out.size() - 1));
        }
        if (format_ == 4) {
            out.push_back(CR);
            out.push_back(LF);
        }
    }
    if (firstByteFault_.take()) {
        tag("firstbyte");
        out[0] = firstByte_;
    }
    return out;
}

void McSerialEngine::tag(const std::string& t) {
    tags_ += (tags_.empty() ? "" : "+") + t;
}

void McSerialEngine::record(const std::string& entry) {
    fired_.push_back(entry);
    if (fired_.size() > kRecordSize) fired_.pop_front();
}

std::unique_ptr<Engine> makeMcSerialEngine(McSerialFrame frame, int format, bool sumCheck,
                                           std::string& error) {
    if (format < 1 || format > 5) {
        error = "mc-serial format must be 1 to 5";
        return nullptr;
    }
    if (format == 5 && frame != McSerialFrame::C4) {
        error = "mc-serial format 5 carries 4C frames only: use 4c 5";
        return nullptr;
    }
    return std::make_unique<McSerialEngine>(frame, format, sumCheck);
}

}  // namespace sim
