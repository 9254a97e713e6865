// The commands that reach a controller, and the two that list local resources.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "cli.h"
#include "host.h"

namespace cli {

namespace {

// Turns the words of a command line into a library operation on one channel, or into a list of
// local adapters or serial ports, and prints what came back. runCommand picks a handler by the
// first word, and the handlers check their arguments before opening, so bad usage ends with status
// 2 and no connection. Handlers that reach a controller share one order: build a Session, parse,
// open, operate, print, and let the destructor close the channel. Block, random and buffer reads
// gather their values in Row lists that printTable or jsonRows renders. Only the watch loop runs
// repeatedly, until its rounds are used up or the signal flag is set.
volatile std::sig_atomic_t g_interrupted = 0;
// Does nothing but store to a volatile sig_atomic_t, which is what the language allows a signal
// handler to do. The loop in cmdWatch and the wait in pause poll the flag, so the command leaves
// by its normal return and the Session destructor still runs.
void onInterrupt(int) {
    g_interrupted = 1;
}

bool g_jsonUsage = false;

int usage(const char* fmt, ...) CLI_PRINTF(1, 2);
int usage(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return usageError(text);
}

// Bit 15 comes first, with a space after bits 12, 8 and 4: 0x8421 gives "1000 0100 0010 0001".
std::string bitsText(std::uint16_t value) {
    std::string out;
    for (int bit = 15; bit >= 0; --bit) {
        out += (value >> bit) & 1 ? '1' : '0';
        if (bit % 4 == 0 && bit > 0) out += ' ';
    }
    return out;
}

// One row of a value table.
struct Row {
    std::string name;
    std::uint16_t value;
    // Selects the columns only: Word has decimal and hex, BitWord adds the 16 single bits, and Bit
    // is one value of 0 or 1. jsonRows ignores it.
    enum class Kind { Word, BitWord, Bit } kind;
};

// Looks through all rows first, because the column width and the header depend on the whole list.
// One BitWord row is enough to add the bits column, while the short form without hex needs every
// row to be a Bit.
void printTable(const std::vector<Row>& rows) {
    std::size_t width = 6;
    // Starting from "not empty" keeps an empty list out of the bits-only form, which the loop
    // alone would not do.
    bool anyBitWord = false, allBits = !rows.empty();
    for (const Row& row : rows) {
        width = std::max(width, row.name.size());
        anyBitWord = anyBitWord || row.kind == Row::Kind::BitWord;
        allBits = allBits && row.kind == Row::Kind::Bit;
    }
    int w = static_cast<int>(width);
    if (allBits) {
        printLine("%-*s  %5s", w, "device", "value");
        for (const Row& row : rows) printLine("%-*s  %5u", w, row.name.c_str(), row.value);
        return;
    }
    if (anyBitWord) {
        printLine("%-*s  %5s  %6s  %s", w, "device", "dec", "hex", "bits 15..0");
    } else {
        printLine("%-*s  %5s  %6s", w, "device", "dec", "hex");
    }
    for (const Row& row : rows) {
        // The two leading spaces belong to the optional column, so rows without bits end right
        // after the hex value.
        std::string bits = row.kind == Row::Kind::BitWord ? "  " + bitsText(row.value) : "";
        printLine("%-*s  %5u  0x%04X%s", w, row.name.c_str(), row.value, row.value, bits.c_str());
    }
}

std::string jsonRows(const std::vector<Row>& rows) {
    std::string out = "[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        out += format("%s{\"device\":%s,\"value\":%u}", i ? "," : "",
                      jsonString(rows[i].name).c_str(), rows[i].value);
    }
    return out + "]";
}

Row::Kind kindOf(Notation n, const Device& d) {
    if (!isBitType(n, d.type)) return Row::Kind::Word;
    // MC, KV (upper link and through MC) and FA-M3 values of bit devices are words of 16 of
    // them; FINS values are single bits.
    return n == Notation::Fins ? Row::Kind::Bit : Row::Kind::BitWord;
}

// ---- values in other forms than single words ----

int wordsPerValue(const Options& o) {
    return o.format == ValueFormat::Dword || o.format == ValueFormat::Float ? 2 : 1;
}

const char* formatOption(ValueFormat f) {
    switch (f) {
        case ValueFormat::Signed:
            return "--signed";
        case ValueFormat::Dword:
            return "--dword";
        case ValueFormat::Float:
            return "--float";
        case ValueFormat::String:
            return "--string";
        default:
            return "";
    }
}

// FINS controllers keep text high byte first in a word; the others low byte first.
bool textHighByteFirst(Notation n) {
    return n == Notation::Fins;
}

std::uint32_t joinWords(std::uint16_t low, std::uint16_t high) {
    return static_cast<std::uint32_t>(low) | (static_cast<std::uint32_t>(high) << 16);
}

float wordsToFloat(std::uint16_t low, std::uint16_t high) {
    std::uint32_t bits = joinWords(low, high);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string floatText(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    return format("%.9g", static_cast<double>(value));
}

std::string wordsToText(Notation n, const std::vector<std::uint16_t>& words, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) {
        std::uint16_t word = words[static_cast<std::size_t>(i / 2)];
        bool high = (i % 2 == 0) == textHighByteFirst(n);
        char c = static_cast<char>(high ? word >> 8 : word & 0xFF);
        if (c == '\0') break;
        text += c;
    }
    return text;
}

// The words that the values of a write in the chosen form become; false with `error` set.
bool valuesToWords(const Options& o, Notation n, const std::vector<std::string>& args,
                   std::vector<std::uint16_t>& words, std::string& error) {
    if (o.format == ValueFormat::String) {
        if (args.size() != 1) {
            error = "write --string takes one text";
            return false;
        }
        const std::string& text = args[0];
        if (static_cast<int>(text.size()) > o.stringLength) {
            error = format("'%s' has %d characters, more than --string %d", text.c_str(),
                           static_cast<int>(text.size()), o.stringLength);
            return false;
        }
        words.assign(static_cast<std::size_t>((o.stringLength + 1) / 2), 0);
        for (std::size_t i = 0; i < text.size(); ++i) {
            std::uint16_t c = static_cast<unsigned char>(text[i]);
            bool high = (i % 2 == 0) == textHighByteFirst(n);
            words[i / 2] = static_cast<std::uint16_t>(words[i / 2] | (high ? c << 8 : c));
        }
        return true;
    }
    for (const std::string& arg : args) {
        long long number = 0;
        switch (o.format) {
            case ValueFormat::Signed:
                if (!parseInteger(arg, number) || number < -32768 || number > 32767) {
                    error = "'" + arg + "' is not a signed 16-bit value (-32768..32767)";
                    return false;
                }
                words.push_back(static_cast<std::uint16_t>(number));
                break;
            case ValueFormat::Dword:
                if (!parseInteger(arg, number) || number < INT32_MIN || number > 0xFFFFFFFFll) {
                    error = "'" + arg +
                            "' is not a 32-bit value (-2147483648..4294967295 or 0x0..0xFFFFFFFF)";
                    return false;
                }
                words.push_back(static_cast<std::uint16_t>(number & 0xFFFF));
                words.push_back(static_cast<std::uint16_t>((number >> 16) & 0xFFFF));
                break;
            case ValueFormat::Float: {
                char* end = nullptr;
                errno = 0;
                float value = std::strtof(arg.c_str(), &end);
                if (arg.empty() || end == nullptr || *end != '\0' || errno == ERANGE) {
                    error = "'" + arg + "' is not a 32-bit floating-point number";
                    return false;
                }
                std::uint32_t bits;
                std::memcpy(&bits, &value, sizeof bits);
                words.push_back(static_cast<std::uint16_t>(bits & 0xFFFF));
                words.push_back(static_cast<std::uint16_t>(bits >> 16));
                break;
            }
            default: {
                std::uint16_t v;
                if (!parseValue(arg, v)) {
                    error =
                        "'" + arg + "' is not a 16-bit value (-32768..65535, 0x0..0xFFFF, 0b...)";
                    return false;
                }
                words.push_back(v);
            }
        }
    }
    return true;
}

// Prints the words of a read in the chosen form (not plain words): a table, or the JSON
// values array.
std::string shownValues(const Options& o, Notation n, const Device& d,
                        const std::vector<std::uint16_t>& words, bool json) {
    std::vector<std::pair<std::string, std::string>> rows;  // name, text (JSON-ready)
    std::vector<std::string> hex;
    if (o.format == ValueFormat::String) {
        std::string text = wordsToText(n, words, o.stringLength);
        rows.emplace_back(blockValueName(n, d, 0), jsonString(text));
        hex.emplace_back("");
    } else {
        int step = wordsPerValue(o);
        for (std::size_t i = 0; i + static_cast<std::size_t>(step) <= words.size(); i += step) {
            std::string name = blockValueName(n, d, static_cast<int>(i));
            if (o.format == ValueFormat::Signed) {
                rows.emplace_back(name, std::to_string(static_cast<std::int16_t>(words[i])));
                hex.push_back(format("0x%04X", words[i]));
            } else if (o.format == ValueFormat::Dword) {
                std::uint32_t v = joinWords(words[i], words[i + 1]);
                rows.emplace_back(name, std::to_string(static_cast<std::int32_t>(v)));
                hex.push_back(format("0x%08X", v));
            } else {
                float v = wordsToFloat(words[i], words[i + 1]);
                std::string text = floatText(v);
                rows.emplace_back(name, std::isfinite(v) ? text : jsonString(text));
                hex.push_back(format("0x%08X", joinWords(words[i], words[i + 1])));
            }
        }
    }
    if (json) {
        std::string out = "[";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            out += format("%s{\"device\":%s,\"value\":%s}", i ? "," : "",
                          jsonString(rows[i].first).c_str(), rows[i].second.c_str());
        }
        return out + "]";
    }
    std::size_t width = 6;
    for (const auto& row : rows) width = std::max(width, row.first.size());
    int w = static_cast<int>(width);
    printLine("%-*s  %s", w, "device", "value");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        printLine("%-*s  %s%s%s", w, rows[i].first.c_str(), rows[i].second.c_str(),
                  hex[i].empty() ? "" : "  ", hex[i].c_str());
    }
    return "";
}

// Bounds the count before it sizes a vector or is narrowed to int: 0 and 65537 are refused, 65536
// passes. On failure `out` keeps its value.
bool parseCount(const std::string& word, int& out) {
    long long n;
    if (!parseInteger(word, n) || n < 1 || n > 65536) return false;
    out = static_cast<int>(n);
    return true;
}

// One channel's life for one command: open, the operations, close.
class Session {
public:
    // Touches no connection, so a handler can build the session first, ask it for the notation,
    // and still return on a usage error. The options are held by reference and must outlive the
    // session.
    Session(const Options& options, const std::string& command)
        : o_(options), ch_(options.channel), command_(command) {}
    // Closes only what open() opened, so an early return after a usage error or a failed open
    // makes no call to PLC_Close.
    ~Session() {
        if (opened_) PLC_Close(ch_);
    }

    int channel() const { return ch_; }
    Notation notation() const { return notationFor(getPLCVender(ch_), getProtocol(ch_)); }

    bool open() {
        std::uint32_t r = PLC_Open(ch_);
        if (r != RESULT_OK) {
            fail("open " + peerText(ch_), r, -1, 0, false);
            return false;
        }
        opened_ = true;
        return true;
    }

    // Closes and opens the channel again, as after a lost connection.
    std::uint32_t reopen() {
        PLC_Close(ch_);
        opened_ = false;
        std::uint32_t r = PLC_Open(ch_);
        opened_ = r == RESULT_OK;
        return r;
    }

    // Prints the failure of an operation; `done` < 0 when the operation has no done count.
    int fail(const std::string& what, std::uint32_t code, int done, int count = 0,
             bool operation = true) {
        std::string line = failureLine(ch_, what, code, operation);
        if (done >= 0 && count > 1) line += format(" (%d of %d values done)", done, count);
        printError("%s", line.c_str());
        if (o_.json) {
            ResultText text = resultText(code);
            printLine(
                "{\"ok\":false,\"command\":%s,\"result\":\"0x%08X\",\"name\":%s,"
                "\"message\":%s%s}",
                jsonString(command_).c_str(), code, jsonString(text.name).c_str(),
                jsonString(line).c_str(), done >= 0 ? format(",\"done\":%d", done).c_str() : "");
        }
        return kExitFailed;
    }

    // The time of the last operation, as the library measured it.
    std::string timeJson() const {
        // The comma is part of the text, so callers can append it directly before the closing
        // brace whether or not there is a time. It must be fetched before another operation on the
        // channel replaces the measured time.
        return o_.verbose ? format(",\"time_ms\":%d", GetLastProcesssingTime(ch_)) : "";
    }
    void timeLine(const std::string& what) const {
        // Silent with --json, where the time is a member of the object and an extra line would
        // break the output for a parser.
        if (o_.verbose && !o_.json) {
            printLine("# %s took %d ms", what.c_str(), GetLastProcesssingTime(ch_));
        }
    }

private:
    const Options& o_;
    int ch_;
    std::string command_;
    bool opened_ = false;
};

int cmdRead(const Options& o, const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2) return usage("read takes DEVICE [COUNT]");
    Session s(o, "read");
    Notation n = s.notation();
    Device d;
    std::string error;
    if (!parseDevice(n, args[0], d, error)) return usage("%s", error.c_str());
    if (d.hasBit && !(n == Notation::Fins && d.bit == 0)) {
        return usage("read moves whole words%s: drop the bit from '%s'",
                     n == Notation::Fins ? " or runs of bits from bit 0" : "", args[0].c_str());
    }
    int count = 1;
    if (args.size() == 2 && !parseCount(args[1], count)) {
        return usage("COUNT of read is 1..65536, not '%s'", args[1].c_str());
    }
    if (o.format != ValueFormat::Word) {
        if (isBitType(n, d.type)) {
            return usage("%s reads word devices, not the bit device '%s'", formatOption(o.format),
                         args[0].c_str());
        }
        if (o.format == ValueFormat::String && args.size() == 2) {
            return usage("read --string N takes no COUNT: N is the number of characters");
        }
        count =
            o.format == ValueFormat::String ? (o.stringLength + 1) / 2 : count * wordsPerValue(o);
        if (count > 65536) return usage("read --dword and --float take COUNT 1..32768");
    }
    if (!s.open()) return kExitFailed;
    std::vector<std::uint16_t> values(count);
    std::int32_t done = 0;
    std::uint32_t r =
        PLC_ReadDeviceBlock(s.channel(), d.type, d.address, count, values.data(), &done);
    std::string start = deviceName(n, d.type, d.address, d.hasBit ? d.bit : -1);
    if (r != RESULT_OK) return s.fail("read " + start, r, done, count);
    if (o.format != ValueFormat::Word) {
        if (o.json) {
            printLine(
                "{\"ok\":true,\"command\":\"read\",\"device\":%s,\"type\":%d,\"address\":%d,"
                "\"format\":\"%s\",\"words\":%d,\"values\":%s%s}",
                jsonString(start).c_str(), d.type, d.address, formatOption(o.format) + 2, count,
                shownValues(o, n, d, values, true).c_str(), s.timeJson().c_str());
        } else {
            shownValues(o, n, d, values, false);
            s.timeLine("read");
        }
        return kExitOk;
    }
    std::vector<Row> rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back({blockValueName(n, d, i), values[i], kindOf(n, d)});
    }
    if (o.json) {
        printLine(
            "{\"ok\":true,\"command\":\"read\",\"device\":%s,\"type\":%d,\"address\":%d,"
            "\"count\":%d,\"values\":%s%s}",
            jsonString(start).c_str(), d.type, d.address, count, jsonRows(rows).c_str(),
            s.timeJson().c_str());
    } else {
        printTable(rows);
        s.timeLine("read");
    }
    return kExitOk;
}

int cmdWrite(const Options& o, const std::vector<std::string>& args) {
    if (args.size() < 2) return usage("write takes DEVICE VALUE...");
    Session s(o, "write");
    Notation n = s.notation();
    Device d;
    std::string error;
    if (!parseDevice(n, args[0], d, error)) return usage("%s", error.c_str());
    if (d.hasBit && !(n == Notation::Fins && d.bit == 0)) {
        return usage(
            "write moves whole words: drop the bit from '%s' (set and reset change "
            "single bits)",
            args[0].c_str());
    }
    if (o.format != ValueFormat::Word && isBitType(n, d.type)) {
        return usage("%s writes word devices, not the bit device '%s'", formatOption(o.format),
                     args[0].c_str());
    }
    std::vector<std::uint16_t> values;
    if (!valuesToWords(o, n, std::vector<std::string>(args.begin() + 1, args.end()), values,
                       error)) {
        return usage("%s", error.c_str());
    }
    if (!s.open()) return kExitFailed;
    int count = static_cast<int>(values.size());
    std::int32_t done = 0;
    std::uint32_t r =
        PLC_WriteDeviceBlock(s.channel(), d.type, d.address, count, values.data(), &done);
    std::string first = blockValueName(n, d, 0);
    std::string last = blockValueName(n, d, count - 1);
    if (r != RESULT_OK) return s.fail("write " + first, r, done, count);
    if (o.json) {
        printLine(
            "{\"ok\":true,\"command\":\"write\",\"device\":%s,\"type\":%d,\"address\":%d,"
            "\"count\":%d%s}",
            jsonString(first).c_str(), d.type, d.address, count, s.timeJson().c_str());
    } else {
        printLine("wrote %d value%s to %s%s", count, count == 1 ? "" : "s", first.c_str(),
                  count > 1 ? (".." + last).c_str() : "");
        s.timeLine("write");
    }
    return kExitOk;
}

int cmdBit(const Options& o, const std::string& command, const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2) return usage("%s takes DEVICE [BIT]", command.c_str());
    Session s(o, command);
    Notation n = s.notation();
    Device d;
    std::string error;
    if (!parseDevice(n, args[0], d, error)) return usage("%s", error.c_str());
    if (args.size() == 2) {
        long long bit;
        if (!parseInteger(args[1], bit) || bit < 0 || bit > 15) {
            return usage("BIT is 0..15, not '%s'", args[1].c_str());
        }
        if (d.hasBit && d.bit != bit) {
            return usage("'%s' already names bit %d", args[0].c_str(), d.bit);
        }
        d.bit = static_cast<std::int32_t>(bit);
        d.hasBit = true;
    }
    // MC: a bit device is one bit and takes no bit number; a word needs the bit named, so
    // that a forgotten bit number does not silently change bit 0.
    if (n == Notation::Mc && args[0].find(':') == std::string::npos) {
        if (isBitType(n, d.type) && args.size() == 2) {
            return usage("'%s' is a bit device and has no bit %s: %s %s", args[0].c_str(),
                         args[1].c_str(), command.c_str(), args[0].c_str());
        }
        if (!isBitType(n, d.type) && !d.hasBit) {
            return usage("'%s' is a word: name its bit, as %s.0 .. %s.F or '%s %s 3'",
                         args[0].c_str(), args[0].c_str(), args[0].c_str(), command.c_str(),
                         args[0].c_str());
        }
    }
    // FINS changes single bits only in bit areas; a word mnemonic with a bit number means
    // that bit of the word, which is the bit area twin at the same address.
    if (n == Notation::Fins && args[0].find(':') == std::string::npos && d.type >= 100) {
        if (!d.hasBit) {
            return usage("name the bit of '%s', as %s.03 or '%s %s 3'", args[0].c_str(),
                         args[0].c_str(), command.c_str(), args[0].c_str());
        }
        d.type -= 100;
    }
    if (!s.open()) return kExitFailed;
    std::uint32_t r;
    if (command == "set") {
        r = PLC_SetBitDevice(s.channel(), d.type, d.address, d.bit);
    } else if (command == "reset") {
        r = PLC_ResetBitDevice(s.channel(), d.type, d.address, d.bit);
    } else {
        r = PLC_ReverseBitDevice(s.channel(), d.type, d.address, d.bit);
    }
    bool named = d.hasBit || (n == Notation::Fins && isBitType(n, d.type));
    std::string name = deviceName(n, d.type, d.address, named ? d.bit : -1);
    if (r != RESULT_OK) return s.fail(command + " " + name, r, -1);
    if (o.json) {
        printLine(
            "{\"ok\":true,\"command\":%s,\"device\":%s,\"type\":%d,\"address\":%d,"
            "\"bit\":%d%s}",
            jsonString(command).c_str(), jsonString(name).c_str(), d.type, d.address, d.bit,
            s.timeJson().c_str());
    } else {
        const char* done = command == "set" ? "set" : command == "reset" ? "reset" : "inverted";
        printLine("%s %s", done, name.c_str());
        s.timeLine(command);
    }
    return kExitOk;
}

int cmdRandomRead(const Options& o, const std::vector<std::string>& args) {
    if (args.empty()) return usage("random-read takes DEVICE...");
    Session s(o, "random-read");
    Notation n = s.notation();
    std::vector<PlcDeviceEntry> list;
    std::vector<Row> rows;
    // `list` and `rows` grow together, so index i means the same device in both, and later in
    // `values`. The rows get a placeholder 0 until the read has succeeded.
    for (const std::string& arg : args) {
        Device d;
        std::string error;
        if (!parseDevice(n, arg, d, error)) return usage("%s", error.c_str());
        list.push_back({d.type, d.address, d.bit});
        rows.push_back({deviceName(n, d.type, d.address, d.hasBit ? d.bit : -1), 0, kindOf(n, d)});
    }
    if (!s.open()) return kExitFailed;
    int count = static_cast<int>(list.size());
    std::vector<std::uint16_t> values(count);
    std::int32_t done = 0;
    std::uint32_t r = PLC_ReadDeviceRandom(s.channel(), list.data(), count, values.data(), &done);
    if (r != RESULT_OK) return s.fail("random-read", r, done, count);
    for (int i = 0; i < count; ++i) rows[i].value = values[i];
    if (o.json) {
        printLine("{\"ok\":true,\"command\":\"random-read\",\"count\":%d,\"values\":%s%s}", count,
                  jsonRows(rows).c_str(), s.timeJson().c_str());
    } else {
        // Mixed bit and word records: bits as words of 0 or 1.
        for (Row& row : rows) {
            // This affects any list of two or more records, even one made only of bits, so it
            // prints with the dec and hex columns; a single bit keeps the short form. JSON has
            // been handled in the other branch and is not affected.
            if (row.kind == Row::Kind::Bit && rows.size() > 1) row.kind = Row::Kind::Word;
        }
        printTable(rows);
        s.timeLine("random-read");
    }
    return kExitOk;
}

int cmdRandomWrite(const Options& o, const std::vector<std::string>& args) {
    if (args.empty()) return usage("random-write takes DEVICE=VALUE...");
    Session s(o, "random-write");
    Notation n = s.notation();
    std::vector<PlcDeviceEntry> list;
    std::vector<std::uint16_t> values;
    std::vector<Row> rows;
    for (const std::string& arg : args) {
        std::size_t eq = arg.find('=');
        if (eq == std::string::npos) return usage("'%s' is not DEVICE=VALUE", arg.c_str());
        Device d;
        std::string error;
        if (!parseDevice(n, arg.substr(0, eq), d, error)) return usage("%s", error.c_str());
        std::uint16_t v;
        if (!parseValue(arg.substr(eq + 1), v)) {
            return usage("'%s': '%s' is not a 16-bit value (-32768..65535, 0x0..0xFFFF, 0b...)",
                         arg.c_str(), arg.substr(eq + 1).c_str());
        }
        list.push_back({d.type, d.address, d.bit});
        values.push_back(v);
        rows.push_back(
            {deviceName(n, d.type, d.address, d.hasBit ? d.bit : -1), v, Row::Kind::Word});
    }
    if (!s.open()) return kExitFailed;
    int count = static_cast<int>(list.size());
    std::int32_t done = 0;
    std::uint32_t r = PLC_WriteDeviceRandom(s.channel(), list.data(), count, values.data(), &done);
    if (r != RESULT_OK) return s.fail("random-write", r, done, count);
    if (o.json) {
        printLine("{\"ok\":true,\"command\":\"random-write\",\"count\":%d,\"values\":%s%s}", count,
                  jsonRows(rows).c_str(), s.timeJson().c_str());
    } else {
        printLine("wrote %d record%s", count, count == 1 ? "" : "s");
        s.timeLine("random-write");
    }
    return kExitOk;
}

// The range is checked while the number is still a long long, since narrowing first would turn an
// oversized number into a different, valid-looking one.
bool parseInt32(const std::string& word, std::int32_t& out) {
    long long v;
    if (!parseInteger(word, v) || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

int cmdBuffer(const Options& o, const std::string& command, const std::vector<std::string>& args) {
    bool read = command == "buffer-read";
    if (args.size() < 4 || (read && args.size() != 4)) {
        return usage(read ? "buffer-read takes MODULE IO START COUNT"
                          : "buffer-write takes MODULE IO START VALUE...");
    }
    std::int32_t module, io, start;
    const char* names[] = {"MODULE", "IO", "START"};
    std::int32_t* targets[] = {&module, &io, &start};
    for (int i = 0; i < 3; ++i) {
        if (!parseInt32(args[i], *targets[i])) {
            return usage("%s of %s is a number, not '%s'", names[i], command.c_str(),
                         args[i].c_str());
        }
    }
    std::vector<std::uint16_t> values;
    int count = 0;
    if (read) {
        if (!parseCount(args[3], count)) {
            return usage("COUNT of buffer-read is 1..65536, not '%s'", args[3].c_str());
        }
        values.resize(count);
    } else {
        for (std::size_t i = 3; i < args.size(); ++i) {
            std::uint16_t v;
            if (!parseValue(args[i], v)) {
                return usage("'%s' is not a 16-bit value (-32768..65535, 0x0..0xFFFF, 0b...)",
                             args[i].c_str());
            }
            values.push_back(v);
        }
        count = static_cast<int>(values.size());
    }
    Session s(o, command);
    if (!s.open()) return kExitFailed;
    std::int32_t done = 0;
    std::uint32_t r =
        read ? PLC_ReadBuffer(s.channel(), module, io, start, count, values.data(), &done)
             : PLC_WriteBuffer(s.channel(), module, io, start, count, values.data(), &done);
    if (r != RESULT_OK) return s.fail(command, r, done, count);
    std::vector<Row> rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back({format("word %d", start + i), values[i], Row::Kind::Word});
    }
    if (o.json) {
        printLine(
            "{\"ok\":true,\"command\":%s,\"module\":%d,\"io\":%d,\"start\":%d,"
            "\"count\":%d%s%s}",
            jsonString(command).c_str(), module, io, start, count,
            read ? (",\"values\":" + jsonRows(rows)).c_str() : "", s.timeJson().c_str());
    } else if (read) {
        printTable(rows);
        s.timeLine(command);
    } else {
        printLine("wrote %d buffer word%s from word %d", count, count == 1 ? "" : "s", start);
        s.timeLine(command);
    }
    return kExitOk;
}

int cmdCpu(const Options& o, const std::vector<std::string>& args) {
    if (!args.empty()) return usage("cpu takes no arguments");
    Session s(o, "cpu");
    if (!s.open()) return kExitFailed;
    // The model is a fixed field of 16 characters that need not end in a zero byte. The text is
    // therefore taken by length, and the padding of spaces or zero bytes is stripped from its end.
    char name[17] = {0};
    std::uint16_t code = 0;
    std::uint32_t r = PLC_GetCpuType(s.channel(), name, &code);
    if (r != RESULT_OK) return s.fail("cpu", r, -1);
    std::string model(name, 16);
    while (!model.empty() && (model.back() == ' ' || model.back() == '\0')) model.pop_back();
    if (o.json) {
        printLine("{\"ok\":true,\"command\":\"cpu\",\"model\":%s,\"code\":%u%s}",
                  jsonString(model).c_str(), code, s.timeJson().c_str());
    } else {
        printLine("model  %s", model.c_str());
        printLine("code   0x%04X", code);
        s.timeLine("cpu");
    }
    return kExitOk;
}

std::string clockText() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    int ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000);
    std::tm local = hostLocalTime(t);
    return format("%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec, ms);
}

// Sleeps in short steps so that an interrupt ends the wait at once.
void pause(int ms) {
    // The end is fixed once on the steady clock, so the rounding of each short sleep does not add
    // up and a change of the system time does not stretch the wait. An interval of 0 skips the
    // loop.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!g_interrupted && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 20)));
    }
}

int cmdWatch(const Options& o, const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2) return usage("watch takes DEVICE [COUNT]");
    Session s(o, "watch");
    Notation n = s.notation();
    Device d;
    std::string error;
    if (!parseDevice(n, args[0], d, error)) return usage("%s", error.c_str());
    if (d.hasBit && !(n == Notation::Fins && d.bit == 0)) {
        return usage("watch reads whole words: drop the bit from '%s'", args[0].c_str());
    }
    int count = 1;
    if (args.size() == 2 && !parseCount(args[1], count)) {
        return usage("COUNT of watch is 1..65536, not '%s'", args[1].c_str());
    }
    if (!s.open()) return kExitFailed;
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    std::vector<std::uint16_t> last(count), now(count);
    bool haveLast = false, failing = false, reopening = false;
    int status = kExitOk;
    // Over TCP a failed read may mean a lost connection (a controller restart): the channel
    // is closed and opened again before the next read, until that works.
    const bool stream =
        getIsUDP(s.channel()) == 0 && getProtocol(s.channel()) <= PROTOCOL_FA3_ETHERNET;
    auto note = [&](const std::string& text) {
        if (o.json) {
            printLine("{\"time\":\"%s\",\"event\":%s}", clockText().c_str(),
                      jsonString(text).c_str());
        } else {
            printError("%s", text.c_str());
        }
    };
    for (long long round = 0; !g_interrupted && (o.rounds < 0 || round < o.rounds); ++round) {
        if (round > 0) pause(o.intervalMs);
        if (g_interrupted) break;
        if (reopening) {
            std::uint32_t opened = s.reopen();
            if (opened != RESULT_OK) {
                status = kExitFailed;
                continue;
            }
            reopening = false;
            note("watch: connection to " + peerText(s.channel()) + " reopened, resuming");
        }
        std::int32_t done = 0;
        std::uint32_t r =
            PLC_ReadDeviceBlock(s.channel(), d.type, d.address, count, now.data(), &done);
        if (r != RESULT_OK) {
            // A failing read is shown once until reads work again.
            if (!failing) s.fail("watch " + blockValueName(n, d, 0), r, done, count);
            failing = true;
            status = kExitFailed;
            if (stream && !reopening) {
                reopening = true;
                note("watch: closing the connection to " + peerText(s.channel()) +
                     " and opening it again");
            }
            continue;
        }
        failing = false;
        for (int i = 0; i < count; ++i) {
            if (haveLast && now[i] == last[i]) continue;
            std::string name = blockValueName(n, d, i);
            if (o.json) {
                printLine("{\"time\":\"%s\",\"device\":%s,\"value\":%u%s}", clockText().c_str(),
                          jsonString(name).c_str(), now[i],
                          haveLast ? format(",\"previous\":%u", last[i]).c_str() : "");
            } else if (haveLast) {
                printLine("%s  %s  %u -> %u (0x%04X)", clockText().c_str(), name.c_str(), last[i],
                          now[i], now[i]);
            } else {
                printLine("%s  %s  %u (0x%04X)", clockText().c_str(), name.c_str(), now[i], now[i]);
            }
        }
        std::fflush(stdout);
        last = now;
        haveLast = true;
    }
    // Any failed round makes the watch fail, even when later reads worked.
    return status;
}

int cmdAdapters(const Options& o) {
    int count = getAdapterNumber();
    std::vector<std::string> names;
    if (count > 0) {
        std::vector<char> buffer(132 * static_cast<std::size_t>(count) + 1, '\0');
        getAdapterNameList(buffer.data());
        std::string text(buffer.data());
        std::size_t from = 0;
        while (from <= text.size() && !text.empty()) {
            std::size_t end = text.find('\n', from);
            if (end == std::string::npos) end = text.size();
            names.push_back(text.substr(from, end - from));
            from = end + 1;
        }
    }
    if (o.json) {
        std::string list;
        for (const std::string& name : names) list += (list.empty() ? "" : ",") + jsonString(name);
        printLine("{\"ok\":true,\"command\":\"adapters\",\"adapters\":[%s]}", list.c_str());
    } else {
        if (names.empty()) printLine("no network adapters");
        for (std::size_t i = 0; i < names.size(); ++i) {
            printLine("%d  %s", static_cast<int>(i), names[i].c_str());
        }
    }
    return kExitOk;
}

int cmdPorts(const Options& o) {
    std::string list;
    int found = 0;
    for (int port = 1; port <= 256; ++port) {
        if (!getIsAvailableCOM(port)) continue;
        ++found;
        std::string variable = format("PLCWIRE_COM%d", port);
        const char* path = std::getenv(variable.c_str());
        // COM numbers start at 1 and ttyS numbers at 0, so COM3 without a variable of its own is
        // /dev/ttyS2.
        std::string device = path ? path : format("/dev/ttyS%d", port - 1);
        // Text lines go out as ports are found, but the JSON parts are collected because they
        // belong inside one object.
        if (o.json) {
            list += format("%s{\"port\":%d,\"device\":%s}", list.empty() ? "" : ",", port,
                           jsonString(device).c_str());
        } else {
            printLine("COM%-3d %s", port, device.c_str());
        }
    }
    if (o.json) {
        printLine("{\"ok\":true,\"command\":\"ports\",\"ports\":[%s]}", list.c_str());
    } else if (found == 0) {
        printLine(
            "no COM port can be opened now (COM<n> is $PLCWIRE_COM<n>, else "
            "/dev/ttyS<n-1>)");
    }
    return kExitOk;
}

}  // namespace

void setJsonUsage(bool on) {
    g_jsonUsage = on;
}

int usageError(const std::string& message) {
    printError("%s", message.c_str());
    std::fprintf(stderr, "(plcwire --help lists the commands and options)\n");
    if (g_jsonUsage) {
        printLine("{\"ok\":false,\"error\":\"usage\",\"message\":%s}", jsonString(message).c_str());
    }
    return kExitUsage;
}

int runCommand(const Options& o, const std::vector<std::string>& words) {
    setJsonUsage(o.json);
    if (words.empty() || words[0] == "help") {
        printUsage();
        return words.empty() ? kExitUsage : kExitOk;
    }
    if (words[0] == "version") {
        printLine("plcwire %s", PLCWIRE_CLI_VERSION);
        return kExitOk;
    }
    const std::string& command = words[0];
    std::vector<std::string> args(words.begin() + 1, words.end());
    if (command == "read") return cmdRead(o, args);
    if (command == "write") return cmdWrite(o, args);
    if (command == "set" || command == "reset" || command == "invert") {
        return cmdBit(o, command, args);
    }
    if (command == "random-read") return cmdRandomRead(o, args);
    if (command == "random-write") return cmdRandomWrite(o, args);
    if (command == "buffer-read" || command == "buffer-write") return cmdBuffer(o, command, args);
    if (command == "cpu") return cmdCpu(o, args);
    if (command == "watch") return cmdWatch(o, args);
    if (command == "adapters" || command == "ports") {
        if (!args.empty()) return usage("%s takes no arguments", command.c_str());
        return command == "adapters" ? cmdAdapters(o) : cmdPorts(o);
    }
    if (command == "demo") {
        if (!args.empty()) return usage("demo takes no arguments");
        return runDemo(o);
    }
    return usage("unknown command '%s'", command.c_str());
}

}  // namespace cli
