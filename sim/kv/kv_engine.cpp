// Request lines of the simulated KV controller and their answers (grammar in kv_engine.h).
#include "kv/kv_engine.h"

#include <cstdio>

#include "common/text.h"

namespace sim {

namespace {

using kv::Device;
using kv::Kind;

// E0 answers an unknown device, an address outside it or a run past its end. E1 covers malformed
// requests, counts and values, and E4 a write to a read-only device.
const char kDeviceError[] = "E0";
const char kCommandError[] = "E1";
const char kWriteProtected[] = "E4";

constexpr std::uint32_t kMaxValues = 1000;
constexpr std::uint32_t kMaxDoubles = 500;
constexpr std::uint32_t kMaxRecords = 120;

// Such devices get the smaller count limit in checkRun and have no double-word form in
// parseTarget.
bool isRecordFamily(const Device& d) {
    return d.kind == Kind::Record || d.kind == Kind::Field;
}

// Splits at single spaces; false when a word is empty (two spaces, a leading or a trailing
// space).
bool splitStrict(const std::string& line, std::vector<std::string>& words) {
    words.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t space = line.find(' ', start);
        const std::size_t end = space == std::string::npos ? line.size() : space;
        // An empty line, a leading or trailing space and a doubled space all end up here with
        // nothing between start and end.
        if (end == start) return false;
        words.push_back(line.substr(start, end - start));
        if (space == std::string::npos) return true;
        start = space + 1;
    }
}

bool parseDigits(const std::string& word, std::size_t maxDigits, bool hexDigits,
                 std::uint32_t& out) {
    // The length is checked before the value, so leading zeros count as digits: with a limit of 4,
    // "0010" is accepted and "00010" is not.
    if (word.empty() || word.size() > maxDigits) return false;
    return hexDigits ? parseHex(word, out) : parseDecimal(word, out);
}

}  // namespace

// The length includes the CR, which answer expects as the last byte; "CR" followed by its CR gives
// 3. 0 means that no complete line is there yet.
std::size_t KvEngine::requestLength(const std::uint8_t* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (data[i] == '\r') return i + 1;
    }
    return 0;
}

// Works out the answer text and leaves the line end and the fault to finish. Only an error fault
// keeps the request from being served: under short, nolf and flood a write still changes the
// memory and just its answer is damaged.
std::vector<std::uint8_t> KvEngine::answer(const std::uint8_t* request, std::size_t n) {
    if (n == 0) return {};
    const bool fires = fault_.kind != ProtocolFault::Kind::None;
    std::string text;
    if (fires && fault_.kind == ProtocolFault::Kind::Error) {
        text = fault_.code;  // stands in for the request, which is not carried out
    } else if (request[n - 1] != '\r') {
        text = kCommandError;
    } else {
        text = serve(std::string(request, request + n - 1));
    }
    return finish(std::move(text), fires);
}

// Adds the line end, applies the armed fault, records it and counts it down. Since answers to
// non-empty requests all pass through here, each of them uses up one hit of a limited fault,
// whatever the request was.
std::vector<std::uint8_t> KvEngine::finish(std::string text, bool fires) {
    std::string out;
    if (!fires) {
        out = text + "\r\n";
    } else {
        std::string name;
        switch (fault_.kind) {
            case ProtocolFault::Kind::None:
                break;
            case ProtocolFault::Kind::Error:
                out = text + "\r\n";
                name = "error_" + fault_.code;
                break;
            case ProtocolFault::Kind::Short:
                // Characters are taken from the text and the line end stays: with n = 1 "OK"
                // becomes "O", and with n of 2 or more only CR LF is sent.
                text.resize(text.size() > fault_.n ? text.size() - fault_.n : 0);
                out = text + "\r\n";
                name = "short_" + std::to_string(fault_.n);
                break;
            case ProtocolFault::Kind::NoLf:
                out = text + "\r";
                name = "nolf";
                break;
            case ProtocolFault::Kind::Flood: {
                static const char kPattern[] = "0000 ";
                out.reserve(fault_.n);
                // A flood replaces the answer text altogether and has no line end. The index
                // modulo 5 leaves out the terminating NUL of the pattern; n = 7 gives "0000 00".
                for (std::uint32_t i = 0; i < fault_.n; ++i) out.push_back(kPattern[i % 5]);
                name = "flood_" + std::to_string(fault_.n);
                break;
            }
        }
        // Names join their parts with underscores because the control command "fired" separates
        // entries by spaces. The oldest entry goes once the list is longer than kFiredKept.
        fired_.push_back(name);
        if (fired_.size() > kFiredKept) fired_.pop_front();
        // This has to follow the switch, which still reads the fault. An unlimited fault has left
        // = -1 and is never counted down; a limited one is disarmed after its last hit.
        if (fault_.left > 0 && --fault_.left == 0) fault_ = ProtocolFault{};
    }
    return std::vector<std::uint8_t>(out.begin(), out.end());
}

std::string KvEngine::serve(const std::string& line) {
    for (char c : line) {
        // Bytes from 0x80 up fail one of the two tests whether char is signed or not. A line feed
        // is refused as well, so a line that begins with one is answered E1.
        if (c < 0x20 || c > 0x7E) return kCommandError;
    }
    std::vector<std::string> words;
    if (!splitStrict(line, words)) return kCommandError;
    const std::string& command = words[0];
    if (words.size() == 1 && command == "CR") return "CC";
    if (words.size() == 1 && command == "CQ") return "CF";
    if (command == "RDS" && words.size() == 3) return readValues(words);
    // At least one value is required here; whether their number agrees with the count word is left
    // to writeValues.
    if (command == "WRS" && words.size() >= 4) {
        return writeValues(words[1], words[2],
                           std::vector<std::string>(words.begin() + 3, words.end()));
    }
    // A single write is a run of one: "WR DM10 5" does the same as "WRS DM10 1 5".
    if (command == "WR" && words.size() == 3) return writeValues(words[1], "1", {words[2]});
    return kCommandError;
}

// Splits a word such as "R1015.U" into device R, bit index 175 and the form. The returned text is
// the error answer, and out is set only on success. The device and address are judged before the
// suffix, so an unknown device with a bad suffix gets E0, not E1.
std::string KvEngine::parseTarget(const std::string& word, Target& out) const {
    const std::size_t dot = word.find('.');
    const std::string head = word.substr(0, dot);
    std::size_t nameLength = 0;
    const Device* device = kv::matchDevice(head, nameLength);
    if (!device) return kDeviceError;
    std::uint32_t index = 0;
    if (!kv::parseAddress(*device, head.substr(nameLength), index)) return kDeviceError;
    // Without a suffix relays are single bits and everything else is unsigned decimal. A suffix H,
    // U or D on a relay turns the target into words or double words of relays.
    Form form = device->kind == Kind::Relay ? Form::Bits : Form::Unsigned;
    if (dot != std::string::npos) {
        const std::string suffix = word.substr(dot + 1);
        if (suffix == "H") {
            form = Form::Hex;
        } else if (suffix == "U") {
            form = Form::Unsigned;
        } else if (suffix == "D" && !isRecordFamily(*device)) {
            form = Form::Double;
        } else {
            return kCommandError;
        }
    }
    out = Target{device, index, form};
    return "";
}

// Positions one value takes up, in the counting of Device::size. For doubles this must stay twice
// the step that formatValue and storeValue use to reach the high word, or neighbouring values
// would overlap or leave gaps.
std::uint32_t KvEngine::unit(const Target& t) {
    const bool relay = t.device->kind == Kind::Relay;
    switch (t.form) {
        case Form::Bits:
            return 1;
        case Form::Hex:
        case Form::Unsigned:
            return relay ? 16 : 1;
        case Form::Double:
            return relay ? 32 : 2;
    }
    return 1;
}

std::string KvEngine::checkRun(const Target& t, const std::string& word,
                               std::uint32_t& count) const {
    const std::uint32_t max = isRecordFamily(*t.device) ? kMaxRecords
                              : t.form == Form::Double  ? kMaxDoubles
                                                        : kMaxValues;
    // The form of the count is settled before the extent, so a count that is both too large and
    // past the end gets E1.
    if (!parseDigits(word, 4, false, count) || count < 1 || count > max) return kCommandError;
    // The whole run is checked here, which keeps the high word of the last double inside the
    // device: one double at DM65533 ends at 65535 and passes, one at DM65534 ends at 65536 and
    // gets E0.
    const std::uint64_t end = t.index + std::uint64_t{count} * unit(t);
    if (end > t.device->size) return kDeviceError;
    return "";
}

std::string KvEngine::formatValue(const Target& t, std::uint32_t at) const {
    const Device& d = *t.device;
    char buf[32];
    if (t.form == Form::Bits) return memory_.bit(d.bank, at) ? "1" : "0";
    if (d.kind == Kind::Record) {
        const kv::Record& r = memory_.record(d.bank, at);
        // Widths are fixed, so a record with its contact on, current 20 and set 100 reads
        // "1,00020,00100", or "1,0014,0064" in hexadecimal.
        std::snprintf(buf, sizeof buf, t.form == Form::Hex ? "%c,%04X,%04X" : "%c,%05u,%05u",
                      r.contact ? '1' : '0', unsigned{r.current}, unsigned{r.set});
        return buf;
    }
    if (t.form == Form::Double) {
        const std::uint32_t step = d.kind == Kind::Relay ? 16 : 1;
        // The lower address holds the low word. With 4464 in DM0 and 1 in DM1 the value is 65536 +
        // 4464 and reads "0000070000".
        const std::uint32_t v =
            memory_.word(d, at) | (std::uint32_t{memory_.word(d, at + step)} << 16);
        std::snprintf(buf, sizeof buf, "%010u", static_cast<unsigned>(v));
        return buf;
    }
    std::snprintf(buf, sizeof buf, t.form == Form::Hex ? "%04X" : "%05u",
                  unsigned{memory_.word(d, at)});
    return buf;
}

bool KvEngine::parseValue(Form form, const std::string& word, std::uint32_t& out) {
    switch (form) {
        case Form::Bits:
            if (word != "0" && word != "1") return false;
            out = word == "1";
            return true;
        case Form::Hex:
            return parseDigits(word, 4, true, out);
        case Form::Unsigned:
            // Five digits can reach 99999, so the range is checked too; four hexadecimal digits
            // cannot exceed 0xFFFF.
            return parseDigits(word, 5, false, out) && out <= 0xFFFF;
        case Form::Double:
            return parseDigits(word, 10, false, out);
    }
    return false;
}

// Counterpart of formatValue with the same word order for doubles. It checks nothing itself:
// writeValues has already verified the extent and the range of the value.
void KvEngine::storeValue(const Target& t, std::uint32_t at, std::uint32_t value) {
    const Device& d = *t.device;
    if (t.form == Form::Bits) {
        memory_.setBit(d.bank, at, value != 0);
    } else if (t.form == Form::Double) {
        const std::uint32_t step = d.kind == Kind::Relay ? 16 : 1;
        memory_.setWord(d, at, static_cast<std::uint16_t>(value));
        memory_.setWord(d, at + step, static_cast<std::uint16_t>(value >> 16));
    } else {
        memory_.setWord(d, at, static_cast<std::uint16_t>(value));
    }
}

std::string KvEngine::readValues(const std::vector<std::string>& words) {
    Target t;
    std::string error = parseTarget(words[1], t);
    if (!error.empty()) return error;
    std::uint32_t count = 0;
    error = checkRun(t, words[2], count);
    if (!error.empty()) return error;
    std::string out;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i > 0) out.push_back(' ');
        out += formatValue(t, t.index + i * unit(t));
    }
    return out;
}

std::string KvEngine::writeValues(const std::string& device, const std::string& countWord,
                                  const std::vector<std::string>& values) {
    Target t;
    std::string error = parseTarget(device, t);
    if (!error.empty()) return error;
    // Tested ahead of the count, so a write to AT is answered E4 even when its count or values are
    // also wrong.
    if (t.device->readOnly) return kWriteProtected;
    std::uint32_t count = 0;
    error = checkRun(t, countWord, count);
    if (!error.empty()) return error;
    if (values.size() != count) return kCommandError;
    std::vector<std::uint32_t> parsed(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Parsing is finished before anything is stored, so a request answered with an error has
        // written none of its values.
        if (!parseValue(t.form, values[i], parsed[i])) return kCommandError;
    }
    for (std::uint32_t i = 0; i < count; ++i) storeValue(t, t.index + i * unit(t), parsed[i]);
    return "OK";
}

std::unique_ptr<Engine> makeKvEngine() {
    return std::make_unique<KvEngine>();
}

}  // namespace sim
