// Answers of the simulated FA-M3 controller, with the protocol faults applied.
#include "fa3/fa3_engine.h"

#include <cstdio>

namespace sim {

namespace {

constexpr std::size_t kMaxAsciiRequest = 1024;
constexpr std::size_t kMaxBinaryBody = 1024;

// Writes the highest digit first and drops anything above `digits`: 0x302 with 4 digits gives
// "0302".
void putHex(std::vector<std::uint8_t>& out, std::uint32_t value, int digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out.push_back(static_cast<std::uint8_t>(kDigits[(value >> shift) & 0xF]));
    }
}

void putCrLf(std::vector<std::uint8_t>& out) {
    out.push_back('\r');
    out.push_back('\n');
}

}  // namespace

// Counts down as a side effect, so it may be called only when the fault can really act on the
// answer. With left 2 it returns true twice and switches itself off on the second call; a negative
// left is never counted.
bool Fa3Engine::Limited::take() {
    if (!on) return false;
    if (left > 0 && --left == 0) on = false;
    return true;
}

std::string Fa3Engine::Limited::describe() const {
    if (!on) return "off";
    return left < 0 ? "on" : std::to_string(left);
}

// Returns the length of the first request in the buffer, or 0 while it is still incomplete. Bytes
// behind that request are not looked at.
std::size_t Fa3Engine::requestLength(const std::uint8_t* data, std::size_t n) {
    if (ascii_) {
        for (std::size_t i = 0; i < n; ++i) {
            if (data[i] == '\n') return i + 1;
        }
        return n > kMaxAsciiRequest ? n : 0;
    }
    if (n < 4) return 0;
    // The length field is high byte first and leaves out the 4-byte head: 00 08 means 12 bytes in
    // all.
    const std::size_t body = (std::size_t{data[2]} << 8) | data[3];
    // Without this a large length field would keep the stream waiting for up to 65535 bytes.
    if (body > kMaxBinaryBody) return n;
    return n >= 4 + body ? 4 + body : 0;
}

// Parses first even when an error is forced, because the error answer needs the CPU number and the
// command from the request. The answer is then built whole, and the cpu, header and nocrlf faults
// alter its finished bytes.
std::vector<std::uint8_t> Fa3Engine::answer(const std::uint8_t* request, std::size_t n) {
    if (n == 0) return {};
    const fa3::Request r = ascii_ ? fa3::parseAscii(request, n) : fa3::parseBinary(request, n);
    std::string fired;
    auto note = [&fired](const char* what) {
        if (!fired.empty()) fired += '+';
        fired += what;
    };

    std::vector<std::uint8_t> out;
    // Taken before execute(), so a request hit by this fault changes no memory and uses up no
    // fewdata count.
    if (errorFault_.take()) {
        note("error");
        out = errorAnswer(r, errorCode_, errorLength_, errorDetail_);
    } else {
        std::vector<std::uint16_t> data;
        const std::uint8_t e = fa3::execute(memory_, r, data);
        if (e != fa3::ERR_NONE) {
            out = errorAnswer(r, e, 8, {});
        } else {
            // The order of the two conditions matters: take() must not run for a write, which has
            // no data, or its count would be spent without effect.
            if (!data.empty() && fewDataFault_.take()) {
                note("fewdata");
                // The comparison prevents an unsigned wrap. With 10 words read and 3 points fewer,
                // 7 remain; with 10 or more fewer, none.
                data.resize(fewPoints_ >= data.size() ? 0 : data.size() - fewPoints_);
            }
            out = okAnswer(r, data);
        }
    }

    if (ascii_ && cpuFault_.take()) {
        note("cpu");
        const int right = r.cpu;  // 0 when the request had none
        // The derived digit always differs from the request's: 1 gives 2, 4 gives 1, and 0 gives
        // 1.
        out[1] = static_cast<std::uint8_t>('0' + (cpuDigit_ >= 0 ? cpuDigit_ : right % 4 + 1));
    }
    if (headerFault_.take()) {
        note("header");
        out[0] = ascii_ ? '2' : r.commandByte;
    }
    if (ascii_ && noCrLfFault_.take()) {
        note("nocrlf");
        // Both answer builders end an ASCII answer with CR LF, so exactly these two bytes go.
        out.resize(out.size() - 2);
    }
    // An answer without faults is recorded too, which keeps the entries in step with the answers.
    // The oldest entry is dropped beyond the limit.
    fired_.push_back(fired.empty() ? "none" : fired);
    if (fired_.size() > kFiredKept) fired_.pop_front();
    return out;
}

std::vector<std::uint8_t> Fa3Engine::okAnswer(const fa3::Request& r,
                                              const std::vector<std::uint16_t>& data) const {
    const bool bits = fa3::isBitCommand(r.command);
    std::vector<std::uint8_t> out;
    if (ascii_) {
        out = {'1', static_cast<std::uint8_t>('0' + r.cpu), 'O', 'K'};
        for (std::uint16_t v : data) {
            if (bits) {
                out.push_back(v ? '1' : '0');
            } else {
                putHex(out, v, 4);
            }
        }
        putCrLf(out);
        return out;
    }
    // Taken from the data as passed in, so after fewdata the length field matches the bytes sent.
    // Three words give 00 06, three bits 00 03.
    const std::size_t bytes = data.size() * (bits ? 1 : 2);
    out = {static_cast<std::uint8_t>(r.commandByte + 0x80), 0x00,
           static_cast<std::uint8_t>(bytes >> 8), static_cast<std::uint8_t>(bytes)};
    for (std::uint16_t v : data) {
        if (!bits) out.push_back(static_cast<std::uint8_t>(v >> 8));
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

std::vector<std::uint8_t> Fa3Engine::errorAnswer(const fa3::Request& r, std::uint16_t code,
                                                 std::uint32_t asciiLength,
                                                 const std::vector<std::uint8_t>& detail) const {
    std::vector<std::uint8_t> out;
    if (ascii_) {
        out = {'1', static_cast<std::uint8_t>('0' + r.cpu), 'E', 'R'};
        if (asciiLength == 8) {
            putHex(out, code, 2);
        } else {
            putHex(out, code, 4);
            std::string tail = r.commandName;
            // Cuts or pads the command to what the head, code and CR LF leave over. For WRD,
            // length 13 gives "WRD", 12 gives "WR", 15 gives "WRD00" and 10 gives nothing.
            tail.resize(asciiLength - 10, '0');
            out.insert(out.end(), tail.begin(), tail.end());
        }
        putCrLf(out);
        return out;
    }
    // Only the low byte of the code fits the status; controlFault limits binary codes to FF for
    // this reason.
    out = {static_cast<std::uint8_t>(r.commandByte + 0x80), static_cast<std::uint8_t>(code),
           static_cast<std::uint8_t>(detail.size() >> 8), static_cast<std::uint8_t>(detail.size())};
    for (std::uint8_t b : detail) out.push_back(b);
    return out;
}

std::unique_ptr<Engine> makeFa3Engine(bool ascii) {
    return std::make_unique<Fa3Engine>(ascii);
}

}  // namespace sim
