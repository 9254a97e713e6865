// The exports fuzzer: every function of include/plcwire.h, found by parsing the header (so a
// new export is covered as soon as it is declared), is called with hostile integers, null
// pointers and buffers of exactly the size the caller owes (heap blocks of that size, so
// that a sanitizer build catches any access past them), on open channels that talk to the
// simulators and on closed ones. Every row of hard_rows.h has a simulator of its own (a
// serial row on a COM port of its own); channel k takes the rows k, k + 8, ... in turn, the
// next one each time the fuzzer closes it. Nothing may crash, hang or be reported by a
// sanitizer. PLCWIRE_FUZZ_CALLS sets the number of calls (20000 unless set;
// scripts/long-checks.sh fuzz runs it long); the count made is printed.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "hard_rows.h"

namespace {

enum class Kind { Int, InText, OutText, OutWords, InWords, OutInt, InList };

struct Param {
    Kind kind;
    std::string name;
};

struct Export {
    std::string name;
    std::vector<Param> params;
    int outTextBytes = -1;    // OutText: the size the header's comment owes
    bool perAdapter = false;  // OutText: that size once per adapter
    void* address = nullptr;
};

std::string trim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\n");
    const auto b = s.find_last_not_of(" \t\n");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Runs of white space as one space.
std::string squeeze(const std::string& s) {
    std::string out;
    for (char c : s) {
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (space && (out.empty() || out.back() == ' ')) continue;
        out.push_back(space ? ' ' : c);
    }
    return trim(out);
}

// The first decimal number before " bytes" in `text`, -1 when there is none.
int bytesIn(const std::string& text) {
    const auto at = text.find(" bytes");
    if (at == std::string::npos) return -1;
    auto from = at;
    while (from > 0 && std::isdigit(static_cast<unsigned char>(text[from - 1])) != 0) --from;
    return from == at ? -1 : std::stoi(text.substr(from, at - from));
}

// The exports as the header declares them ("PLCWIRE_API <type> PLCWIRE_CALL <name>(...);"),
// with the buffer sizes the comment before each gives.
std::vector<Export> parseHeader(std::string& error) {
    std::ifstream in(PLCWIRE_HEADER_PATH);
    std::stringstream text;
    text << in.rdbuf();
    const std::string header = text.str();
    std::vector<Export> out;
    std::size_t previousEnd = 0;
    for (std::size_t at = header.find("PLCWIRE_API "); at != std::string::npos;
         at = header.find("PLCWIRE_API ", at + 1)) {
        const auto call = header.find("PLCWIRE_CALL ", at);
        const auto open = header.find('(', call);
        const auto close = header.find(')', open);
        if (call == std::string::npos || open == std::string::npos || close == std::string::npos ||
            header.find('\n', at) < call || header.find(';', close) != close + 1) {
            continue;  // the macros' own definitions
        }
        Export e;
        e.name = trim(header.substr(call + 13, open - call - 13));
        const std::string before = header.substr(previousEnd, at - previousEnd);
        previousEnd = close;
        std::stringstream params(header.substr(open + 1, close - open - 1));
        for (std::string p; std::getline(params, p, ',');) {
            p = squeeze(p);
            if (p == "void" || p.empty()) continue;
            const auto nameAt = p.find_last_of(" *");
            const std::string type = squeeze(p.substr(0, nameAt + 1));
            const std::string name = p.substr(nameAt + 1);
            Kind k;
            if (type == "int32_t") {
                k = Kind::Int;
            } else if (type == "const char*") {
                k = Kind::InText;
            } else if (type == "char*") {
                k = Kind::OutText;
            } else if (type == "uint16_t*") {
                k = Kind::OutWords;
            } else if (type == "const uint16_t*") {
                k = Kind::InWords;
            } else if (type == "int32_t*") {
                k = Kind::OutInt;
            } else if (type == "const PlcDeviceEntry*") {
                k = Kind::InList;
            } else {
                error += e.name + ": parameter type '" + type + "' unknown to the fuzzer; ";
                continue;
            }
            if (k == Kind::OutText) {
                e.outTextBytes = bytesIn(before);
                e.perAdapter = before.find("per adapter") != std::string::npos;
                if (e.outTextBytes < 0) error += e.name + ": no buffer size in its comment; ";
            }
            e.params.push_back(Param{k, name});
        }
        if (e.params.size() > 7) error += e.name + ": more than 7 parameters; ";
        e.address = ::dlsym(RTLD_DEFAULT, e.name.c_str());
        if (e.address == nullptr) error += e.name + ": not exported; ";
        out.push_back(std::move(e));
    }
    return out;
}

// Every export takes 32-bit integers and pointers only, which the x86-64 calling convention
// passes alike in integer registers (the seventh on the stack): one pointer type calls any
// of them, a callee reading the low 32 bits of an integer argument.
using AnyExport = std::uintptr_t (*)(std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t,
                                     std::uintptr_t, std::uintptr_t, std::uintptr_t);

const std::int32_t kHostileIntegers[] = {
    0,      1,      -1,       2,         7,    8,   9,   -2,  INT_MIN, INT_MAX,
    0x7FFF, 0x8000, 0xFFFF,   0x10000,   255,  256, 960, 961, 999,     1000,
    1984,   7168,   0xFFFFFF, 0x1000000, -960, 100, 106, 132, 133,     14};
// Counts that a caller can back with a buffer; larger ones go with a null buffer only.
const std::int32_t kCounts[] = {0, 1, 2, -1, INT_MIN, 16, 255, 256, 257, 960, 961, 999, 1000, 1500};
// Texts that can only name loopback or nothing at all: no call of the fuzzer may send to
// another host.
const char* const kTexts[] = {"",          "127.0.0.1", "127.0.0.2",  "lo",
                              "localhost", "no such",   "127.0.0",    "127.0.0.1.",
                              "1x",        "\xff\xfe",  "127.0.0.1 ", "0x7f.1"};

class ExportsFuzz : public ::testing::Test {
protected:
    void SetUp() override {
        // No COM port may reach a device of this machine.
        for (int n = 1; n <= 256; ++n) {
            ::setenv(("PLCWIRE_COM" + std::to_string(n)).c_str(), "/nonexistent/plcwire-com", 1);
        }
        ASSERT_TRUE(sim_.ok()) << sim_.lastError();
        rows_ = allRows();
        for (std::size_t k = 0; k < rows_.size(); ++k) {
            std::string ptyPath;
            instances_.push_back(newRowInstance(sim_, rows_[k], &ptyPath));
            ASSERT_TRUE(instances_.back().valid()) << sim_.lastError();
            if (rows_[k].serial) {
                ::setenv(("PLCWIRE_COM" + std::to_string(comPortOf(k))).c_str(), ptyPath.c_str(),
                         1);
            }
        }
        for (int ch = 0; ch < 8; ++ch) rowOf_[ch] = static_cast<std::size_t>(ch);
        restoreAll();
    }
    void TearDown() override {
        for (int ch = 0; ch < 8; ++ch) PLC_Close(ch);
        for (const auto& i : instances_) sim_.close(i.id);
    }
    static int comPortOf(std::size_t row) { return 100 + static_cast<int>(row); }
    // Every channel towards a simulator of its own.
    void restore(int ch) {
        if (PLC_IsOpen(ch) == 0) {
            const std::size_t k = rowOf_[ch];
            configureChannel(ch, rows_[k], instances_[k].port, 30);
            if (rows_[k].serial) setCOMPort(ch, comPortOf(k));
        }
        setTimeout(ch, 30);
        setIsLogging(ch, 0);
    }
    // Closes channel `ch` and points it at its next row.
    void closeAndMove(int ch) {
        PLC_Close(ch);
        rowOf_[ch] = rowOf_[ch] + 8 < rows_.size() ? rowOf_[ch] + 8 : static_cast<std::size_t>(ch);
        restore(ch);
    }
    void restoreAll() {
        for (int ch = 0; ch < 8; ++ch) restore(ch);
    }

    SimClient sim_;
    std::vector<Row> rows_;
    std::vector<SimClient::Instance> instances_;
    std::size_t rowOf_[8] = {};
};

TEST_F(ExportsFuzz, EveryExportSurvivesHostileArguments) {
    std::string error;
    const std::vector<Export> exports = parseHeader(error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_GT(exports.size(), 80u);

    std::vector<const Export*> operations;
    for (const Export& e : exports) {
        if (e.name.rfind("PLC_", 0) == 0 && e.name != "PLC_Open" && e.name != "PLC_Close") {
            operations.push_back(&e);
        }
    }
    const char* env = std::getenv("PLCWIRE_FUZZ_CALLS");
    const long calls = env != nullptr && *env != '\0' ? std::atol(env) : 20000;
    std::mt19937 random(20261224);
    auto pick = [&](auto& table) { return table[random() % (sizeof table / sizeof table[0])]; };
    long made = 0;
    // Channel calls that the controller carried out, that it refused with its own code, and
    // that the library refused or could not complete.
    long succeeded = 0, controllerCodes = 0, refused = 0;
    for (; made < calls; ++made) {
        // Half of the calls go to the operations, which reach the wire.
        const Export& e = random() % 2 == 0 ? *operations[random() % operations.size()]
                                            : exports[random() % exports.size()];
        // Now and then open or close a channel on purpose, so that both states are hit,
        // most channels being open most of the time.
        if (made % 16 == 0) {
            const int ch = static_cast<int>(random() % 8);
            if (random() % 4 == 0) {
                closeAndMove(ch);
            } else {
                (void)PLC_Open(ch);
            }
        }
        // The integers first: a count decides the sizes the caller owes.
        std::vector<std::int32_t> ints(e.params.size(), 0);
        std::int32_t count = 1;
        bool haveCount = false;
        for (std::size_t i = 0; i < e.params.size(); ++i) {
            const Param& p = e.params[i];
            if (p.kind != Kind::Int) continue;
            if (p.name == "channel") {
                ints[i] = random() % 4 == 0 ? pick(kHostileIntegers)
                                            : static_cast<std::int32_t>(random() % 8);
            } else if (p.name == "count") {
                ints[i] = random() % 2 == 0 ? pick(kCounts)
                                            : static_cast<std::int32_t>(1 + random() % 64);
                count = ints[i];
                haveCount = true;
            } else {
                // Plausible small numbers (device types, addresses, bits) as often as hostile
                // ones, so that calls get past the argument checks to the wire too.
                const unsigned way = random() % 3;
                ints[i] = way == 0   ? static_cast<std::int32_t>(random())
                          : way == 1 ? pick(kHostileIntegers)
                                     : static_cast<std::int32_t>(random() % 140);
            }
        }
        const std::size_t elements =
            haveCount ? (count > 0 ? static_cast<std::size_t>(count) : 0) : 1;

        std::vector<std::unique_ptr<std::uint8_t[]>> blocks;
        auto block = [&](std::size_t bytes) -> std::uint8_t* {
            if (bytes == 0) return nullptr;
            blocks.emplace_back(new std::uint8_t[bytes]);
            std::memset(blocks.back().get(), static_cast<int>(random() & 0xFF), bytes);
            return blocks.back().get();
        };
        std::uintptr_t args[7] = {};
        for (std::size_t i = 0; i < e.params.size(); ++i) {
            const Param& p = e.params[i];
            const bool null = random() % 8 == 0;
            std::uint8_t* at = nullptr;
            switch (p.kind) {
                case Kind::Int:
                    args[i] = static_cast<std::uint32_t>(ints[i]);
                    continue;
                case Kind::InText: {
                    std::string t = pick(kTexts);
                    if (random() % 6 == 0) t = "127.0.0.1" + std::string(random() % 300, 'x');
                    at = block(t.size() + 1);
                    std::memcpy(at, t.c_str(), t.size() + 1);
                    break;
                }
                case Kind::OutText: {
                    int bytes = e.outTextBytes;
                    if (e.perAdapter) bytes *= getAdapterNumber();
                    at = block(static_cast<std::size_t>(bytes));
                    break;
                }
                case Kind::OutWords:
                case Kind::InWords:
                    at = block(2 * elements);
                    break;
                case Kind::OutInt:
                    at = block(sizeof(std::int32_t));
                    break;
                case Kind::InList: {
                    at = block(sizeof(PlcDeviceEntry) * elements);
                    auto* list = reinterpret_cast<PlcDeviceEntry*>(at);
                    for (std::size_t k = 0; k < elements; ++k) {
                        list[k].deviceType = random() % 2
                                                 ? pick(kHostileIntegers)
                                                 : static_cast<std::int32_t>(random() % 40);
                        list[k].address = random() % 2 ? pick(kHostileIntegers)
                                                       : static_cast<std::int32_t>(random() % 5000);
                        list[k].bitNumber = pick(kHostileIntegers);
                    }
                    break;
                }
            }
            args[i] = null ? 0 : reinterpret_cast<std::uintptr_t>(at);
        }
        const auto result = static_cast<std::uint32_t>(reinterpret_cast<AnyExport>(e.address)(
            args[0], args[1], args[2], args[3], args[4], args[5], args[6]));
        if (e.name.rfind("PLC_", 0) == 0 && e.name != "PLC_IsOpen") {
            ++(result == RESULT_OK ? succeeded : (result <= 0xFFFF ? controllerCodes : refused));
        }
        // A hostile setter may have pointed a channel elsewhere or made its Timeout long.
        restoreAll();
    }
    std::printf(
        "exports fuzzer: %zu exports, %ld calls towards %zu simulated controllers (channel "
        "calls: %ld carried out, %ld refused by the controller, %ld refused or failed in the "
        "library)\n",
        exports.size(), made, rows_.size(), succeeded, controllerCodes, refused);
    EXPECT_GT(succeeded, 0) << "the fuzzer must reach the controllers too";
}

}  // namespace
