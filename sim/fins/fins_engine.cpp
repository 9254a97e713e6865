/*
 * Simulates a FINS controller that answers requests from its own memory and can be told by text
 * commands to return faulty answers. requestLength finds the end of a request, and answer removes
 * the TCP header, if the engine was made for TCP, and hands the frame to finsAnswer. There it
 * passes through startReply, execute and encode, with the configured faults applied in between.
 * control changes those faults and reads or writes the memory directly; it shares one mutex with
 * answer because both use the same state.
 */
#include "fins/fins_engine.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fins/fins_areas.h"
#include "fins/fins_commands.h"

namespace sim {

namespace {

using fins::AreaRef;
using Words = std::vector<std::string>;

// FINS/TCP header: "FINS", length of what follows the length field, command, error code.
constexpr std::uint8_t kMagic[4] = {'F', 'I', 'N', 'S'};
constexpr std::size_t kTcpHeader = 16;
constexpr std::uint32_t kMinTcpLength = 8;  // command and error code
// The length field also counts command and error code, so it may reach 2020, which makes a frame
// of 2028 bytes in all.
constexpr std::uint32_t kMaxTcpLength = 8 + fins::kMaxFrame;

enum TcpCommand : std::uint32_t {
    TCP_NODE_REQUEST = 0,
    TCP_NODE_ANSWER = 1,
    TCP_FRAME = 2,
    TCP_ERROR_NOTIFY = 3,
};

enum TcpError : std::uint32_t {
    TCP_ERROR_NOT_FINS = 1,
    TCP_ERROR_LENGTH = 2,
    TCP_ERROR_COMMAND = 3,
};

constexpr std::uint32_t kDefaultNode = 10;
constexpr std::uint32_t kDefaultServerNode = 1;
constexpr std::uint8_t kDefaultElem4Code = 0xDC;
// A forced end code made only of these bits is added to the result of a command that still runs;
// see finsAnswer.
constexpr std::uint16_t kNonFatalBits = 0x00C0;

std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

void putBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// A FINS/TCP frame: header with the length of what follows the length field, then body.
std::vector<std::uint8_t> tcpFrame(std::uint32_t command, std::uint32_t error,
                                   const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> out(kMagic, kMagic + 4);
    // The 8 stands for command and error code: a node answer with its 8-byte body carries length
    // 16.
    putBe32(out, static_cast<std::uint32_t>(8 + body.size()));
    putBe32(out, command);
    putBe32(out, error);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::optional<std::uint32_t> parseNumber(const std::string& text, std::uint32_t max) {
    // The limit of 12 characters keeps the 64-bit value from overflowing: at most 12 decimal
    // digits, or 10 hexadecimal ones after the prefix.
    if (text.empty() || text.size() > 12) return std::nullopt;
    int base = 10;
    std::size_t at = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        at = 2;
    }
    std::uint64_t value = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        value = value * base + digit;
    }
    if (value > max) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// Reads the text as hexadecimal with or without the prefix, so "10" gives 16. Empty text is
// refused, because the bare "0x" it becomes is read as decimal and fails at the x.
std::optional<std::uint32_t> parseHex(const std::string& text, std::uint32_t max) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        return parseNumber(text, max);
    }
    return parseNumber("0x" + text, max);
}

class FinsEngine final : public Engine {
public:
    explicit FinsEngine(bool tcp) : tcp_(tcp) {}

    // Returns how many leading bytes make up one request, or 0 while a TCP frame is still
    // incomplete. Without TCP the whole buffer is one request.
    std::size_t requestLength(const std::uint8_t* data, std::size_t n) override {
        if (!tcp_) return n;
        // Bytes that cannot start a FINS/TCP frame are taken whole and answered with an
        // error notification, as a controller does before it drops such a connection.
        if (n > 0 && std::memcmp(data, kMagic, n < 4 ? n : 4) != 0) return n;
        // A matching start such as "FI" also waits here, as the length field ends at byte 8.
        if (n < 8) return 0;
        const std::uint32_t length = be32(data + 4);
        // A length out of range cannot mark the end of a frame, so all bytes received are taken at
        // once instead of waiting for more.
        if (length < kMinTcpLength || length > kMaxTcpLength) return n;
        // With length 26 the frame is complete at 34 bytes; bytes beyond that are not counted.
        return n >= 8 + length ? 8 + length : 0;
    }

    // Returns the bytes to send back, or an empty vector when the request gets no answer. The
    // checks run from magic to length to command, so each field is read only once enough bytes are
    // known to exist.
    std::vector<std::uint8_t> answer(const std::uint8_t* request, std::size_t n) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!tcp_) return finsAnswer(request, n);
        // A pending notification replaces the answer to the next request, whatever that holds, and
        // is used up by it. The request itself is not executed.
        if (notifyPending_) {
            notifyPending_ = false;
            return tcpFrame(TCP_ERROR_NOTIFY, notifyCode_, {});
        }
        if (n < 4 || std::memcmp(request, kMagic, 4) != 0) {
            return tcpFrame(TCP_ERROR_NOTIFY, TCP_ERROR_NOT_FINS, {});
        }
        // The length field must account for exactly the bytes passed in, neither fewer nor more.
        if (n < kTcpHeader || be32(request + 4) + 8 != n) {
            return tcpFrame(TCP_ERROR_NOTIFY, TCP_ERROR_LENGTH, {});
        }
        switch (be32(request + 8)) {
            case TCP_NODE_REQUEST: {
                if (n < kTcpHeader + 4) return tcpFrame(TCP_ERROR_NOTIFY, TCP_ERROR_LENGTH, {});
                const std::uint32_t asked = be32(request + kTcpHeader);
                std::vector<std::uint8_t> body;
                // A client that sends 0 is given node_; any other number is echoed. The body is
                // the same when nodeError_ is set, which changes only the error field of the
                // header.
                putBe32(body, asked == 0 ? node_ : asked);
                putBe32(body, serverNode_);
                return tcpFrame(TCP_NODE_ANSWER, nodeError_, body);
            }
            case TCP_FRAME: {
                std::vector<std::uint8_t> fins = finsAnswer(request + kTcpHeader, n - kTcpHeader);
                // Without this test a request that wants no answer would still get a bare TCP
                // header.
                if (fins.empty()) return {};
                return tcpFrame(TCP_FRAME, 0, fins);
            }
            default:
                return tcpFrame(TCP_ERROR_NOTIFY, TCP_ERROR_COMMAND, {});
        }
    }

    std::string control(const Words& words) override;

private:
    // Handlers run while control holds mutex_, which is not recursive, so they must not lock it
    // again. A new command needs a handler and a row in kControls.
    struct ControlRow {
        const char* name;
        std::string (FinsEngine::*run)(const Words&);
    };
    static const ControlRow kControls[];

    // Runs one FINS frame and applies the faults set by control; the caller must hold mutex_. The
    // faults come in a fixed order: end code, dropped element, replaced area code.
    std::vector<std::uint8_t> finsAnswer(const std::uint8_t* request, std::size_t n) {
        std::optional<fins::Reply> reply = fins::startReply(request, n);
        if (!reply) return {};
        bool forced = forcedEndCode_.has_value();
        // Only frames accepted by startReply count. After "endcode 1101 after 2" two requests are
        // handled normally, and the third and later ones get the code until it is removed.
        if (forced && forcedSkip_ > 0) {
            --forcedSkip_;
            forced = false;
        }
        // A code with bits outside the mask, such as 0x0401, replaces the command, so a write
        // leaves the memory unchanged. With 0x0040 the command runs, its data are kept and the bit
        // is added to its end code.
        if (forced && (*forcedEndCode_ & ~kNonFatalBits) != 0) {
            reply->endCode = *forcedEndCode_;
        } else {
            fins::execute(memory_, request, n, *reply);
            if (forced) reply->endCode |= *forcedEndCode_;
        }
        // Tested after execution, so a write that wants no answer still changes the memory and
        // still uses up a skipped request.
        if (!reply->answerWanted) return {};
        // Removes one whole element while the end code stays as it is: three words read shrink
        // from 6 bytes to 4.
        if (fewData_ && !reply->data.empty()) {
            reply->data.resize(reply->data.size() - reply->lastElement);
        }
        // Only the first item of a multiple read is altered. The emptiness test matters because
        // fewData_ may just have removed the sole item.
        if (elem4Code_ && reply->command == 0x0104 && !reply->data.empty()) {
            reply->data[0] = *elem4Code_;
        }
        return fins::encode(*reply);
    }

    // Shared argument checks of the memory commands: area, address and a bit number.
    struct Place {
        AreaRef area;
        std::uint32_t address;
        std::uint32_t bit;
    };
    // Fills error only when it returns nothing. The handlers use just the memory of the area, so
    // "30" and "CIO" reach the same words whether bits or words are asked for.
    std::optional<Place> place(const Words& w, bool withBit, std::string& error) {
        const std::size_t need = withBit ? 4 : 3;
        if (w.size() < need) {
            error = "error usage: " + w[0] +
                    (withBit ? " <area> <address> <bit> ..." : " <area> <address> ...");
            return std::nullopt;
        }
        const std::optional<AreaRef> area = fins::parseAreaName(w[1]);
        if (!area) {
            error = "error unknown area " + w[1];
            return std::nullopt;
        }
        const std::optional<std::uint32_t> address = parseNumber(w[2], fins::kAreaWords - 1);
        if (!address) {
            error = "error bad address " + w[2];
            return std::nullopt;
        }
        // Stays 0 without a bit argument, so the error text below reads w[3] only when that word
        // exists.
        std::optional<std::uint32_t> bit = 0;
        if (withBit) bit = parseNumber(w[3], 15);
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
        // The first three words are command, area and address; the rest are values. One value at
        // address 65535 still fits.
        if (at->address + (w.size() - 3) > fins::kAreaWords) return "error past the area end";
        // Values are collected before anything is stored, so a bad one in the middle leaves the
        // memory as it was.
        std::vector<std::uint16_t> values;
        for (std::size_t i = 3; i < w.size(); ++i) {
            const std::optional<std::uint32_t> v = parseNumber(w[i], 0xFFFF);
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
        // The upper limit allows a whole area from address 0 and keeps the sum below far from
        // 32-bit overflow.
        const std::optional<std::uint32_t> count = parseNumber(w[3], fins::kAreaWords);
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
        // A run may cross words: "writebits D 1 15 1 0" starts at index 31, sets bit 15 of word 1
        // and clears bit 0 of word 2.
        const std::size_t start = std::size_t{at->address} * 16 + at->bit;
        if (start + (w.size() - 4) > fins::kAreaBits) return "error past the area end";
        // Checked in a pass of its own so that a refused command writes no bits.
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
        const std::optional<std::uint32_t> count = parseNumber(w[4], fins::kAreaBits);
        if (!count || *count == 0) return "error bad count " + w[4];
        const std::size_t start = std::size_t{at->address} * 16 + at->bit;
        if (start + *count > fins::kAreaBits) return "error past the area end";
        std::string out = "ok";
        for (std::uint32_t i = 0; i < *count; ++i) {
            out += memory_.bit(at->area.memory, start + i) ? " 1" : " 0";
        }
        return out;
    }

    std::string doEndCode(const Words& w) {
        // Handled before the number is parsed, as "none" is not hexadecimal.
        if (w.size() == 2 && w[1] == "none") {
            forcedEndCode_.reset();
            forcedSkip_ = 0;
            return "ok";
        }
        if (w.size() != 2 && !(w.size() == 4 && w[2] == "after")) {
            return "error usage: endcode <hex> [after <k>] | endcode none";
        }
        const std::optional<std::uint32_t> code = parseHex(w[1], 0xFFFF);
        if (!code) return "error bad end code " + w[1];
        // Without "after" the count is 0, so a new code applies from the next request and an
        // earlier count is dropped.
        std::optional<std::uint32_t> skip = 0;
        if (w.size() == 4) skip = parseNumber(w[3], 0xFFFFFFFF);
        if (!skip) return "error bad count " + w[3];
        forcedEndCode_ = static_cast<std::uint16_t>(*code);
        forcedSkip_ = *skip;
        return "ok";
    }

    std::string doFewData(const Words& w) {
        if (w.size() > 2 || (w.size() == 2 && w[1] != "on" && w[1] != "off")) {
            return "error usage: fewdata [on|off]";
        }
        // A bare "fewdata" switches the fault on.
        fewData_ = w.size() == 1 || w[1] == "on";
        return "ok";
    }

    std::string doElem4(const Words& w) {
        if (w.size() > 2) return "error usage: elem4 [<hex area code>|off]";
        if (w.size() == 2 && w[1] == "off") {
            elem4Code_.reset();
            return "ok";
        }
        // The default is always present, so the error below is reached only when w[1] was given.
        std::optional<std::uint32_t> code = kDefaultElem4Code;
        if (w.size() == 2) code = parseHex(w[1], 0xFF);
        if (!code) return "error bad area code " + w[1];
        elem4Code_ = static_cast<std::uint8_t>(*code);
        return "ok";
    }

    // Sends nothing itself; answer delivers the notification on the next request. Only one can be
    // pending, so a second call before that replaces the code.
    std::string doNotify(const Words& w) {
        if (!tcp_) return "error notify needs a TCP controller";
        if (w.size() > 2) return "error usage: notify [<hex error code>]";
        std::optional<std::uint32_t> code = TCP_ERROR_NOT_FINS;
        if (w.size() == 2) code = parseHex(w[1], 0xFFFFFFFF);
        if (!code) return "error bad error code " + w[1];
        notifyPending_ = true;
        notifyCode_ = *code;
        return "ok";
    }

    // Serves both "node" and "servernode"; the command word selects the field that is set.
    std::string doNode(const Words& w) {
        if (w.size() != 2) return "error usage: " + w[0] + " <n>";
        const std::optional<std::uint32_t> n = parseNumber(w[1], 255);
        if (!n) return "error bad node " + w[1];
        (w[0] == "node" ? node_ : serverNode_) = *n;
        return "ok";
    }

    // The code goes into the header of each node answer until "nodeerror none" or "clear".
    std::string doNodeError(const Words& w) {
        if (w.size() != 2) return "error usage: nodeerror <hex>|none";
        if (w[1] == "none") {
            nodeError_ = 0;
            return "ok";
        }
        const std::optional<std::uint32_t> code = parseHex(w[1], 0xFFFFFFFF);
        if (!code) return "error bad error code " + w[1];
        nodeError_ = *code;
        return "ok";
    }

    // Returns faults and node numbers to their starting values but keeps the memory contents.
    // notifyCode_ can stay, since doNotify sets it again whenever it sets the pending flag.
    std::string doClear(const Words& w) {
        if (w.size() != 1) return "error usage: clear";
        forcedEndCode_.reset();
        forcedSkip_ = 0;
        fewData_ = false;
        elem4Code_.reset();
        notifyPending_ = false;
        node_ = kDefaultNode;
        serverNode_ = kDefaultServerNode;
        nodeError_ = 0;
        return "ok";
    }

    // Fixed at construction, so requestLength reads it without the lock; the members after the
    // mutex are used only with it held.
    const bool tcp_;
    std::mutex mutex_;
    fins::Memory memory_;
    // These settings last until a control command changes them, except that requests count
    // forcedSkip_ down and clear notifyPending_.
    std::optional<std::uint16_t> forcedEndCode_;
    std::uint32_t forcedSkip_ = 0;
    bool fewData_ = false;
    std::optional<std::uint8_t> elem4Code_;
    bool notifyPending_ = false;
    std::uint32_t notifyCode_ = TCP_ERROR_NOT_FINS;
    std::uint32_t node_ = kDefaultNode;
    std::uint32_t serverNode_ = kDefaultServerNode;
    std::uint32_t nodeError_ = 0;
};

const FinsEngine::ControlRow FinsEngine::kControls[] = {
    {"write", &FinsEngine::doWrite},         {"read", &FinsEngine::doRead},
    {"writebits", &FinsEngine::doWriteBits}, {"readbits", &FinsEngine::doReadBits},
    {"endcode", &FinsEngine::doEndCode},     {"fewdata", &FinsEngine::doFewData},
    {"elem4", &FinsEngine::doElem4},         {"notify", &FinsEngine::doNotify},
    {"node", &FinsEngine::doNode},           {"servernode", &FinsEngine::doNode},
    {"nodeerror", &FinsEngine::doNodeError}, {"clear", &FinsEngine::doClear},
};

// Names must match exactly, including case. Every reply starts with "ok" or "error", so a caller
// can tell the outcome from the first word.
std::string FinsEngine::control(const Words& words) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (words.empty()) return "error no command";
    for (const ControlRow& row : kControls) {
        if (words[0] == row.name) return (this->*row.run)(words);
    }
    return "error unknown command " + words[0];
}

}  // namespace

// The class is local to this source, so other code gets an engine through this function; true
// selects FINS/TCP framing, false bare FINS frames.
std::unique_ptr<sim::Engine> makeFinsEngine(bool tcp) {
    return std::make_unique<FinsEngine>(tcp);
}

}  // namespace sim
