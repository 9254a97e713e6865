/*
 * Answers Host Link text lines that carry FINS commands, and lets text control commands set up
 * faults in those answers. A request line is checked for framing, unit and check sum, its FA body
 * is turned into a binary FINS frame, the shared command code runs that frame on the engine's
 * memory, and the reply is written back as text. Fault switches are asked one by one along that
 * last stretch, and each counts only the answers it is asked about. Control commands arm the
 * switches and reach the same memory, so requests and control take turns under one mutex.
 */
#include "fins/hostlink_engine.h"

#include <array>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "fins/fins_areas.h"
#include "fins/fins_commands.h"

namespace sim {

namespace {

using fins::AreaRef;
using Words = std::vector<std::string>;

constexpr unsigned kUnits = 32;
// "@", unit, header code, FCS, "*" CR.
constexpr std::size_t kMinFrame = 9;
// The text of the largest FINS frame the command engine takes, with the framing around it.
constexpr std::size_t kMaxRequest = 2 * fins::kMaxFrame + 64;
// End code bits 6 and 7. A forced code with no other bits set is merged into the real result
// instead of replacing it.
constexpr std::uint16_t kNonFatalBits = 0x00C0;
constexpr std::uint8_t kDefaultElem4Code = 0xDC;

// Positions in a request after "@", unit and "FA".
constexpr std::size_t kBodyStart = 5;
// In characters 1 + 2 + 2 + 2 + 2 + 4 = 13, so a body of this length has a command code and no
// parameters.
constexpr std::size_t kShortBody = 13;  // wait digit, ICF, DA2, SA2, SID, command code
// In characters 1 + 10 header bytes * 2 + 4 = 25.
constexpr std::size_t kLongBody = 25;   // wait digit, ICF, RSV, GCT, DNA .. SA2, SID, code

// FINS header offsets.
enum : std::size_t { ICF, RSV, GCT, DNA, DA1, DA2, SNA, SA1, SA2, SID };

// Lower-case digits are refused on purpose: both the FCS and the FA body of a request must be
// upper case.
bool isUpperHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// `digits` is a minimum width: a larger value is written in full, not cut, so callers pass values
// that fit. The buffer holds the 8 digits of a 32-bit value with room to spare.
void putHex(std::string& out, unsigned value, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, value);
    out += buf;
}

std::uint8_t xorOf(const std::string& text) {
    std::uint8_t x = 0;
    for (char c : text) x ^= static_cast<std::uint8_t>(c);
    return x;
}

// Appends the FCS of `frame` and "*" CR.
std::string closed(std::string frame) {
    // The FCS covers everything from "@" up to itself, so it is taken before anything is appended.
    // For "@00IC" it is 0x40 ^ 0x30 ^ 0x30 ^ 0x49 ^ 0x43 = 0x4A, giving "@00IC4A*" CR.
    putHex(frame, xorOf(frame), 2);
    return frame + "*\r";
}

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::optional<std::uint32_t> number(const std::string& word, std::uint32_t max) {
    std::uint32_t v = 0;
    if (!parseNumber(word, v) || v > max) return std::nullopt;
    return v;
}

// Bare digits are read as hexadecimal here, unlike in number(): "10" is 16, the same as "0x10".
std::optional<std::uint32_t> hexNumber(const std::string& word, std::uint32_t max) {
    std::uint32_t v = 0;
    const bool prefixed = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    if (!(prefixed ? parseNumber(word, v) : parseHex(word, v)) || v > max) return std::nullopt;
    return v;
}

// A fault switch with its limit and the count of answers it has hit.
struct Switch {
    bool on = false;
    // Answers still to be let through before the first hit.
    std::uint32_t skip = 0;
    std::int64_t left = -1;  // answers still to be hit; -1: until turned off
    // Hits so far. Neither off() nor arming again resets it; only the clear command does.
    std::uint32_t fired = 0;

    // True when the fault hits this answer (using it up).
    bool take() {
        // A switch that is off uses up nothing, so `skip` starts counting with the first answer
        // after arming.
        if (!on) return false;
        if (skip > 0) {
            --skip;
            return false;
        }
        // With left = 1 this hit is the last and the switch turns itself off. The unlimited value
        // -1 fails the first test and is never counted down.
        if (left > 0 && --left == 0) on = false;
        ++fired;
        return true;
    }
    void off() {
        on = false;
        skip = 0;
        left = -1;
    }
    std::string describe() const {
        // Gives the state and the hits: "on:4" is unlimited with 4 hits, "2:1" has 2 hits to go
        // after 1, "off:3" is off after 3.
        const std::string state = !on ? "off" : left < 0 ? "on" : std::to_string(left);
        return state + ":" + std::to_string(fired);
    }
};

// Reads "[after <k>] [once | times <k>]" from words[from...] into `s` and turns it on.
std::string arm(const Words& w, std::size_t from, Switch& s) {
    // The options are parsed into locals and stored only at the end, so a refused command leaves
    // the switch as it was. "after 2 times 3" gives skip = 2 and left = 3: the third, fourth and
    // fifth answers are hit, then the switch is off.
    std::uint32_t skip = 0;
    std::int64_t left = -1;
    std::size_t i = from;
    if (i < w.size() && w[i] == "after") {
        const std::optional<std::uint32_t> k =
            i + 1 < w.size() ? number(w[i + 1], 0xFFFFFFFF) : std::nullopt;
        if (!k) return "error after needs a count";
        skip = *k;
        i += 2;
    }
    if (i < w.size() && w[i] == "once") {
        left = 1;
        ++i;
    } else if (i < w.size() && w[i] == "times") {
        const std::optional<std::uint32_t> k =
            i + 1 < w.size() ? number(w[i + 1], 0xFFFFFFFF) : std::nullopt;
        // Zero must be refused: take() counts down only from a positive `left`, so 0 would hit
        // without end.
        if (!k || *k == 0) return "error times needs a count of at least 1";
        left = *k;
        i += 2;
    }
    // Anything left over is an error, which also fixes the order: "once after 2" is refused at
    // "after".
    if (i != w.size()) return "error unexpected '" + w[i] + "'";
    s.on = true;
    s.skip = skip;
    s.left = left;
    return "ok";
}

class HostLinkEngine final : public Engine {
public:
    // Wraps the unit into 0..31, so 33 becomes 1 and the unit always fits the two digits of a
    // frame.
    explicit HostLinkEngine(unsigned unit) : unit_(unit % kUnits) {}

    // Gives the length of the first line including its CR, or 0 while no CR has arrived and the
    // line may still grow.
    std::size_t requestLength(const std::uint8_t* data, std::size_t n) override {
        for (std::size_t i = 0; i < n; ++i) {
            if (data[i] == '\r') return i + 1;
        }
        // A line longer than any request is taken whole, to be left unanswered.
        return n >= kMaxRequest ? n : 0;
    }

    // Lines with broken framing or for another unit get an empty result, meaning silence. From the
    // FCS check on, errors are answered with a short text frame. Those frames are built here and
    // not in finsAnswer(), so they neither show a fault nor use one up.
    std::vector<std::uint8_t> answer(const std::uint8_t* request, std::size_t n) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (n < kMinFrame || n > kMaxRequest) return {};
        const std::string frame(reinterpret_cast<const char*>(request), n);
        if (frame[0] != '@' || frame[n - 2] != '*' || frame[n - 1] != '\r') return {};
        if (frame[1] < '0' || frame[1] > '9' || frame[2] < '0' || frame[2] > '9') return {};
        if (static_cast<unsigned>((frame[1] - '0') * 10 + (frame[2] - '0')) != unit_) return {};

        const std::string unitText = frame.substr(0, 3);
        // Cuts off the FCS, "*" and CR. The minimum length of 9 leaves at least 5 characters, so
        // the substr at kBodyStart below is in range even for an empty body.
        const std::string checked = frame.substr(0, n - 4);
        const char f1 = frame[n - 4], f2 = frame[n - 3];
        std::string fcs;
        putHex(fcs, xorOf(checked), 2);
        if (!isUpperHex(f1) || !isUpperHex(f2) || fcs[0] != f1 || fcs[1] != f2) {
            // The header code is echoed as received, even one that is not served, because the FCS
            // is checked before the code.
            return bytesOf(closed(unitText + frame.substr(3, 2) + "13"));
        }
        if (frame.compare(3, 2, "FA") != 0) return bytesOf(closed(unitText + "IC"));

        const std::string body = checked.substr(kBodyStart);
        std::vector<std::uint8_t> fins;
        bool longForm = false;
        if (!toBinary(body, fins, longForm)) return bytesOf(closed(unitText + "FA14"));
        return bytesOf(finsAnswer(fins, longForm));
    }

    std::string control(const Words& words) override;

private:
    struct ControlRow {
        const char* name;
        std::string (HostLinkEngine::*run)(const Words&);
    };
    static const ControlRow kControls[];

    // The FA body (wait digit, header text, command code and parameters) as a binary FINS
    // frame. False when the body is not one of the two header forms or not hexadecimal.
    static bool toBinary(const std::string& body, std::vector<std::uint8_t>& fins, bool& longForm) {
        // The length test comes first because the comparisons and indexes below rely on it. The
        // wait digit is only checked to be a digit and then dropped.
        if (body.size() < kShortBody || !isUpperHex(body[0])) return false;
        // The ICF selects the form: 80 is the full header, 00 the short one, anything else is
        // refused. The full form must also have RSV 00 and GCT 07.
        longForm = body.compare(1, 2, "80") == 0;
        if (!longForm && body.compare(1, 2, "00") != 0) return false;
        if (longForm && (body.size() < kLongBody || body.compare(3, 4, "0007") != 0)) {
            return false;
        }
        const std::string hexText = body.substr(1);
        if (hexText.size() % 2 != 0) return false;
        for (char c : hexText) {
            if (!isUpperHex(c)) return false;
        }
        std::vector<std::uint8_t> bytes;
        if (!fromHex(hexText, bytes)) return false;
        if (longForm) {
            fins = bytes;
        } else {
            // ICF, DA2, SA2, SID, command code: the network fields are those of the local
            // network, node 0.
            fins = {bytes[0], 0x00, 0x07, 0x00, 0x00, bytes[1], 0x00, 0x00, bytes[2], bytes[3]};
            fins.insert(fins.end(), bytes.begin() + 4, bytes.end());
        }
        return true;
    }

    // Runs one binary request and writes the answer in the header form the request used. The order
    // of the take() calls matters, since each may use up a hit.
    std::string finsAnswer(const std::vector<std::uint8_t>& request, bool longForm) {
        std::optional<fins::Reply> reply = fins::startReply(request.data(), request.size());
        if (!reply) return {};
        // Must be asked before the command runs: a forced code with bits beyond 6 and 7, such as
        // 1103, keeps the request from being carried out, so memory stays unchanged and the answer
        // has no data.
        const bool forced = endCode_.take();
        if (forced && (faultEndCode_ & ~kNonFatalBits) != 0) {
            reply->endCode = faultEndCode_;
        } else {
            fins::execute(memory_, request.data(), request.size(), *reply);
            // Merging keeps a real error visible: 0x0040 over 0x1103 gives 0x1143.
            if (forced) reply->endCode |= faultEndCode_;
        }
        // The data test comes first so that an answer without data, such as one to a write, does
        // not use up a hit.
        if (!reply->data.empty() && fewData_.take()) {
            reply->data.resize(reply->data.size() - reply->lastElement);
        }
        // Asked after the shortening above: if that removed the only item, there is no area code
        // to replace and the hit is kept for a later answer.
        if (reply->command == 0x0104 && !reply->data.empty() && elem4_.take()) {
            reply->data[0] = elem4Code_;
        }

        const bool wrongIcf = icf_.take();
        // The next unit, wrapping from 31 to 0, is always a valid number but never this engine's
        // own.
        const unsigned unit = wrongUnit_.take() ? (unit_ + 1) % kUnits : unit_;
        char unitText[12];
        std::snprintf(unitText, sizeof unitText, "%02u", unit);
        std::string out = std::string("@") + unitText;
        out += "FA" + faCode_;
        // The full form normally has ICF C0 and the short form 40; the fault swaps the two while
        // the fields that follow keep the request's form.
        out += (longForm != wrongIcf) ? "C0" : "40";
        const std::array<std::uint8_t, fins::kHeaderSize + 2>& h = reply->head;
        if (longForm) {
            for (std::size_t i = RSV; i <= SA1; ++i) putHex(out, h[i], 2);
        } else {
            putHex(out, h[DA2], 2);
        }
        putHex(out, h[SA2], 2);
        putHex(out, h[SID], 2);
        putHex(out, reply->command, 4);
        putHex(out, reply->endCode, 4);
        for (std::uint8_t b : reply->data) putHex(out, b, 2);

        const bool wrongFcs = fcs_.take();
        const bool lower = lowerFcs_.take();
        // Computed afresh on each call because the loop below changes `out`. Inverting all bits
        // makes both digits wrong.
        auto finalFcs = [&]() {
            const std::uint8_t x = xorOf(out);
            return static_cast<std::uint8_t>(wrongFcs ? x ^ 0xFF : x);
        };
        // Lower case shows only if the FCS has a letter, so the second character of the FA code,
        // out[6] in "@00FA00", is varied until it does. An FCS of 42 with '0' there becomes 4A
        // with '8', sent as "4a". The candidates cover all 16 low nibbles, so one always fits,
        // with the inverted FCS too.
        if (lower) {
            static const char kCandidates[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
            for (const char* c = kCandidates; *c != '\0' && !hasLetter(finalFcs()); ++c) {
                out[6] = *c;
            }
        }
        std::string digits;
        putHex(digits, finalFcs(), 2);
        if (lower) {
            for (char& c : digits) {
                if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
            }
        }
        out += digits;
        if (!noEnd_.take()) out += "*\r";
        return out;
    }

    static bool hasLetter(std::uint8_t v) { return (v >> 4) >= 10 || (v & 0x0F) >= 10; }

    // Area, address and (for the bit commands) bit number of a memory command.
    struct Place {
        AreaRef area;
        std::uint32_t address;
        std::uint32_t bit;
    };
    // Parses the words shared by the four memory commands. On failure `error` holds the full reply
    // and nothing is returned. Callers use only the memory of the area, so the bit and word codes
    // of an area are interchangeable here.
    static std::optional<Place> place(const Words& w, bool withBit, std::string& error) {
        if (w.size() < (withBit ? 4u : 3u)) {
            error = "error usage: " + w[0] +
                    (withBit ? " <area> <address> <bit> ..." : " <area> <address> ...");
            return std::nullopt;
        }
        const std::optional<AreaRef> area = fins::parseAreaName(w[1]);
        if (!area) {
            error = "error unknown area " + w[1];
            return std::nullopt;
        }
        const std::optional<std::uint32_t> address = number(w[2], fins::kAreaWords - 1);
        if (!address) {
            error = "error bad address " + w[2];
            return std::nullopt;
        }
        // Without a bit argument this holds 0, not nothing, so the test below passes.
        const std::optional<std::uint32_t> bit = withBit ? number(w[3], 15) : 0;
        if (!bit) {
            error = "error bad bit number " + w[3];
            return std::nullopt;
        }
        return Place{*area, *address, *bit};
    }

    std::string doWrite(const Words& w) {
        std::string error;
        const std::optional<Place> at = place(w, false, error);
        if (!at) return error;
        if (w.size() < 4) return "error no values";
        // Address 65535 with one value ends exactly at 65536 and passes; with two it is refused.
        if (at->address + (w.size() - 3) > fins::kAreaWords) return "error past the area end";
        // All values are parsed before the first is stored, so a bad one leaves memory untouched.
        std::vector<std::uint16_t> values;
        for (std::size_t i = 3; i < w.size(); ++i) {
            const std::optional<std::uint32_t> v = number(w[i], 0xFFFF);
            if (!v) return "error bad value " + w[i];
            values.push_back(static_cast<std::uint16_t>(*v));
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            memory_.setWord(at->area.memory, at->address + i, values[i]);
        }
        return "ok";
    }

    std::string doRead(const Words& w) {
        std::string error;
        const std::optional<Place> at = place(w, false, error);
        if (!at) return error;
        if (w.size() != 4) return "error usage: read <area> <address> <count>";
        const std::optional<std::uint32_t> count = number(w[3], fins::kAreaWords);
        if (!count || *count == 0) return "error bad count " + w[3];
        if (at->address + *count > fins::kAreaWords) return "error past the area end";
        std::string out = "ok";
        for (std::uint32_t i = 0; i < *count; ++i) {
            out += ' ' + std::to_string(memory_.word(at->area.memory, at->address + i));
        }
        return out;
    }

    std::string doWriteBits(const Words& w) {
        std::string error;
        const std::optional<Place> at = place(w, true, error);
        if (!at) return error;
        if (w.size() < 5) return "error no values";
        // Bits are numbered through the whole area, so a run crosses words: address 10, bit 15 is
        // index 175, and the next bit, 176, is bit 0 of word 11.
        const std::size_t start = std::size_t{at->address} * 16 + at->bit;
        if (start + (w.size() - 4) > fins::kAreaBits) return "error past the area end";
        for (std::size_t i = 4; i < w.size(); ++i) {
            if (w[i] != "0" && w[i] != "1") return "error bad bit value " + w[i];
        }
        for (std::size_t i = 4; i < w.size(); ++i) {
            memory_.setBit(at->area.memory, start + i - 4, w[i] == "1");
        }
        return "ok";
    }

    std::string doReadBits(const Words& w) {
        std::string error;
        const std::optional<Place> at = place(w, true, error);
        if (!at) return error;
        if (w.size() != 5) return "error usage: readbits <area> <address> <bit> <count>";
        const std::optional<std::uint32_t> count = number(w[4], fins::kAreaBits);
        if (!count || *count == 0) return "error bad count " + w[4];
        const std::size_t start = std::size_t{at->address} * 16 + at->bit;
        if (start + *count > fins::kAreaBits) return "error past the area end";
        std::string out = "ok";
        for (std::uint32_t i = 0; i < *count; ++i) {
            out += memory_.bit(at->area.memory, start + i) ? " 1" : " 0";
        }
        return out;
    }

    // Finds the switches that need no value of their own. Every name that kControls ties to
    // doSwitch() must be listed here, because the result is dereferenced there without a test.
    Switch* plainSwitch(const std::string& name) {
        if (name == "fcs") return &fcs_;
        if (name == "lowerfcs") return &lowerFcs_;
        if (name == "noend") return &noEnd_;
        if (name == "unit") return &wrongUnit_;
        if (name == "icf") return &icf_;
        if (name == "fewdata") return &fewData_;
        return nullptr;
    }

    std::string doSwitch(const Words& w) {
        Switch& s = *plainSwitch(w[0]);
        if (w.size() == 2 && w[1] == "off") {
            s.off();
            return "ok";
        }
        return arm(w, 1, s);
    }

    std::string doEndCode(const Words& w) {
        if (w.size() < 2) return "error usage: endcode <hex> [after <k>] [once | times <k>]";
        if (w.size() == 2 && (w[1] == "off" || w[1] == "none")) {
            endCode_.off();
            return "ok";
        }
        const std::optional<std::uint32_t> code = hexNumber(w[1], 0xFFFF);
        if (!code) return "error bad end code " + w[1];
        // Arms a copy, so that switch and code change together or not at all; the copy also
        // carries the hit count over. After "endcode 1103 after 2 once" only the third answer is
        // hit.
        Switch armed = endCode_;
        const std::string reply = arm(w, 2, armed);
        if (reply != "ok") return reply;
        endCode_ = armed;
        faultEndCode_ = static_cast<std::uint16_t>(*code);
        return reply;
    }

    std::string doElem4(const Words& w) {
        if (w.size() == 2 && w[1] == "off") {
            elem4_.off();
            return "ok";
        }
        std::size_t from = 1;
        std::uint8_t code = kDefaultElem4Code;
        // The area code may be left out, so a first word that is one of arm()'s keywords is not
        // read as a code: "elem4 once" uses the default.
        if (w.size() > 1 && w[1] != "after" && w[1] != "once" && w[1] != "times") {
            const std::optional<std::uint32_t> c = hexNumber(w[1], 0xFF);
            if (!c) return "error bad area code " + w[1];
            code = static_cast<std::uint8_t>(*c);
            from = 2;
        }
        Switch armed = elem4_;
        const std::string reply = arm(w, from, armed);
        if (reply != "ok") return reply;
        elem4_ = armed;
        elem4Code_ = code;
        return reply;
    }

    std::string doFaCode(const Words& w) {
        // Exactly two characters are needed, since finsAnswer() relies on the second one being at
        // index 6 of the answer.
        if (w.size() != 2 || w[1].size() != 2) return "error usage: facode <two characters>";
        for (char c : w[1]) {
            if (c < 0x21 || c > 0x7E) return "error facode needs printable characters";
        }
        faCode_ = w[1];
        return "ok";
    }

    std::string doFaults(const Words& w) {
        if (w.size() != 1) return "error usage: faults";
        return "ok fcs=" + fcs_.describe() + " lowerfcs=" + lowerFcs_.describe() +
               " noend=" + noEnd_.describe() + " unit=" + wrongUnit_.describe() +
               " icf=" + icf_.describe() + " endcode=" + endCode_.describe() +
               " fewdata=" + fewData_.describe() + " elem4=" + elem4_.describe();
    }

    std::string doClear(const Words& w) {
        if (w.size() != 1) return "error usage: clear";
        for (Switch* s :
             {&fcs_, &lowerFcs_, &noEnd_, &wrongUnit_, &icf_, &endCode_, &fewData_, &elem4_}) {
            *s = Switch{};
        }
        faCode_ = "00";
        return "ok";
    }

    const unsigned unit_;
    // Guards everything below. Answering needs it as much as control does, because take() changes
    // the switches.
    std::mutex mutex_;
    fins::Memory memory_;
    std::string faCode_ = "00";
    Switch fcs_, lowerFcs_, noEnd_, wrongUnit_, icf_, endCode_, fewData_, elem4_;
    // Read only when endCode_ hits an answer.
    std::uint16_t faultEndCode_ = 0;
    std::uint8_t elem4Code_ = kDefaultElem4Code;
};

const HostLinkEngine::ControlRow HostLinkEngine::kControls[] = {
    {"write", &HostLinkEngine::doWrite},         {"read", &HostLinkEngine::doRead},
    {"writebits", &HostLinkEngine::doWriteBits}, {"readbits", &HostLinkEngine::doReadBits},
    {"fcs", &HostLinkEngine::doSwitch},          {"lowerfcs", &HostLinkEngine::doSwitch},
    {"noend", &HostLinkEngine::doSwitch},        {"unit", &HostLinkEngine::doSwitch},
    {"icf", &HostLinkEngine::doSwitch},          {"fewdata", &HostLinkEngine::doSwitch},
    {"endcode", &HostLinkEngine::doEndCode},     {"elem4", &HostLinkEngine::doElem4},
    {"facode", &HostLinkEngine::doFaCode},       {"faults", &HostLinkEngine::doFaults},
    {"clear", &HostLinkEngine::doClear},
};

std::string HostLinkEngine::control(const Words& words) {
    // Held while the handler runs, so handlers must not lock the mutex themselves: it is not
    // recursive.
    std::lock_guard<std::mutex> lock(mutex_);
    if (words.empty()) return "error no command";
    for (const ControlRow& row : kControls) {
        // Names must match exactly, including case. Handlers get the whole line, so their
        // arguments start at words[1].
        if (words[0] == row.name) return (this->*row.run)(words);
    }
    return "error unknown command " + words[0];
}

}  // namespace

// Each engine has its own memory, switches and lock, so writes and faults on one unit do not show
// on another.
std::unique_ptr<Engine> makeHostLinkEngine(unsigned unit) {
    return std::make_unique<HostLinkEngine>(unit);
}

}  // namespace sim
