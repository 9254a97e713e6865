// The fault matrix: every controller kind of hard_rows.h against every way an answer can go
// wrong on the wire (silence, a late answer, an answer in two pieces, noise, a wrong header,
// too few data, extra bytes, an error end code, the peer closing or resetting the
// connection, a FINS/TCP error notification). Each cell checks the result code, that it
// came within Timeout and a slack, that exactly one request went out, that the wait did not
// spin a core, and that the next operation (after a reopen where the channel had to be
// given up) returns the controller's true data. A family adds its rows to hard_rows.h and,
// where its faults differ, its arming to the fault table below.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <thread>

#include "hard_rows.h"
#include "relay.h"

namespace {

constexpr int kCh = 5;
constexpr int kTimeoutMs = 400;
constexpr int kSlackMs = 1000;  // a shared, noisy machine
constexpr std::int32_t kAddress = 100;
constexpr int kWords = 3;

double cpuMs() {
    rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return (static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000.0) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1000.0;
}

bool isFins(const Row& r) {
    return std::string(r.family) == "fins";
}
bool is1E(const Row& r) {
    return r.protocol == PROTOCOL_MC_1E;
}
bool isFa3(const Row& r) {
    return std::string(r.family) == "fa3";
}
// The KV upper link: lines ended by CR LF, whose receive ends only at a line end.
bool isKvUpper(const Row& r) {
    return std::string(r.family) == "kv";
}

// What one cell does around the read.
struct Cell {
    SimClient& sim;
    int id;
    Relay& relay;
    const Row& row;
    int answerLength;  // bytes of the plain answer to the read
    void set(const std::string& words) { ASSERT_TRUE(sim.set(id, words)) << sim.lastError(); }
    void fault(const std::string& words) { ASSERT_TRUE(sim.fault(id, words)) << sim.lastError(); }
};

struct FaultCase {
    const char* name;
    bool (*applies)(const Row&);
    void (*arm)(Cell&);
    bool (*right)(const Row&, std::uint32_t code);
    void (*disarm)(Cell&) = nullptr;
    // The code can only come once the Timeout has passed (null: it comes at once).
    bool (*waitsWholeTimeout)(const Row&) = nullptr;
    int lateAnswerMs = 0;  // an answer still comes this long after the request
};

bool always(const Row&) {
    return true;
}
bool tcpOnly(const Row& r) {
    return r.tcp;
}
bool notKvUpper(const Row& r) {
    return !isKvUpper(r);
}
bool finsTcpOnly(const Row& r) {
    return r.tcp && isFins(r);
}
bool controllerCode(std::uint32_t code) {
    return code >= 1 && code <= 0xFFFF;
}

const FaultCase kFaults[] = {
    {"silence", always, [](Cell& c) { c.fault("silent once"); },
     [](const Row&, std::uint32_t code) { return code == RESULT_NO_RESPONSE; }, nullptr, always},
    {"late", always, [](Cell& c) { c.fault("late 700 once"); },
     [](const Row&, std::uint32_t code) { return code == RESULT_NO_RESPONSE; }, nullptr, always,
     700},
    // The first piece is one byte: no answer of any row is that short, error answers included.
    {"split", always, [](Cell& c) { c.fault("split 1 100 once"); },
     [](const Row&, std::uint32_t code) { return code == RESULT_OK; }},
    // Noise of the answer's own length: whole, so it is judged rather than waited for. A FINS
    // answer over UDP has nothing but its length to be judged by: its end code field then
    // carries noise, and the noise is returned as the controller's code. A KV upper-link
    // answer ends at its CR LF only: noise without one is waited on for the whole Timeout,
    // and a receive without a complete line is no answer.
    {"garbage", always,
     [](Cell& c) { c.fault("garbage " + std::to_string(c.answerLength) + " once"); },
     [](const Row& r, std::uint32_t code) {
         if (isKvUpper(r)) return code == RESULT_NO_RESPONSE;
         return code == RESULT_BAD_RESPONSE || (isFins(r) && !r.tcp && controllerCode(code));
     },
     nullptr, isKvUpper},
    // MC: the subheader of another frame. FINS/TCP: no "FINS" at the start. FINS over UDP:
    // a command's ICF in place of a response's, which is not examined, so the answer counts.
    // FA-M3: "2" in place of "1" (ASCII), the command byte without its answer bit (binary).
    // A KV upper-link answer has no header.
    {"wrong header", notKvUpper,
     [](Cell& c) {
         if (isFins(c.row)) {
             c.relay.onNextAnswer(Relay::Next::SpoilHeader, c.row.tcp ? 0 : c.row.headerAt,
                                  c.row.tcp ? 0x20 : c.row.headerMask);
         } else if (isFa3(c.row)) {
             c.set("header once");
         } else {
             c.set("subheader once");
         }
     },
     [](const Row& r, std::uint32_t code) {
         return code == (isFins(r) && !r.tcp ? RESULT_OK : RESULT_BAD_RESPONSE);
     }},
    // One word fewer: an answer of a length no answer to the read has, waited on to the end
    // of the Timeout. The KV upper link's answer one record fewer is a whole line, judged at
    // once.
    {"short data", always,
     [](Cell& c) {
         if (isKvUpper(c.row)) {
             c.set("short 5 once");  // " XXXX", the last record and its separator
         } else {
             c.set(isFins(c.row) ? "fewdata on" : "fewdata once");
         }
     },
     [](const Row&, std::uint32_t code) { return code == RESULT_SHORT_RESPONSE; },
     [](Cell& c) {
         if (isFins(c.row)) c.set("fewdata off");
     },
     notKvUpper},
    // More bytes than the answer's length are neither it nor an error answer: the wait goes
    // on for the whole Timeout and ends short. A KV upper-link line with bytes after its
    // CR LF has no line end: no answer.
    {"extra bytes", always, [](Cell& c) { c.fault("extra 7 once"); },
     [](const Row& r, std::uint32_t code) {
         return code == (isKvUpper(r) ? RESULT_NO_RESPONSE : RESULT_SHORT_RESPONSE);
     },
     nullptr, always},
    {"error code", always,
     [](Cell& c) {
         if (isFins(c.row)) {
             c.set("endcode 1103");
         } else if (isFa3(c.row)) {
             c.set("error 04 once");  // "1cER04" CR LF, or status 04 without data
         } else if (isKvUpper(c.row)) {
             c.set("error E1 once");  // "E1" CR LF, read as hexadecimal
         } else {
             c.set(is1E(c.row) ? "endcode 51 once" : "endcode C059 once");
         }
     },
     [](const Row& r, std::uint32_t code) {
         if (isFa3(r)) return code == 0x04u;
         if (isKvUpper(r)) return code == 0xE1u;
         return code == (isFins(r) ? 0x1103u : (is1E(r) ? 0x51u : 0xC059u));
     },
     [](Cell& c) {
         if (isFins(c.row)) c.set("endcode none");
     }},
    // The connection ends in place of the answer: no answer, at once.
    {"peer close", tcpOnly, [](Cell& c) { c.relay.onNextAnswer(Relay::Next::HangUp); },
     [](const Row&, std::uint32_t code) { return code == RESULT_NO_RESPONSE; }},
    {"peer reset", tcpOnly, [](Cell& c) { c.relay.onNextAnswer(Relay::Next::Reset); },
     [](const Row&, std::uint32_t code) { return code == RESULT_NO_RESPONSE; }},
    {"notification", finsTcpOnly, [](Cell& c) { c.set("notify"); },
     [](const Row&, std::uint32_t code) { return code == RESULT_CONNECTION_CLOSED; }},
};

class FaultMatrix : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override {
        const Row& r = GetParam();
        ASSERT_TRUE(sim_.ok()) << sim_.lastError();
        inst_ = newRowInstance(sim_, r);
        ASSERT_TRUE(inst_.valid()) << sim_.lastError();
        relay_ = std::make_unique<Relay>(r.tcp, inst_.port);
        configureChannel(kCh, r, relay_->port(), kTimeoutMs);
        ASSERT_EQ(PLC_Open(kCh), RESULT_OK);
    }
    void TearDown() override {
        PLC_Close(kCh);
        relay_.reset();
        if (inst_.valid()) sim_.close(inst_.id);
    }
    std::uint32_t read(Words& out) {
        out.assign(kWords, 0);
        return PLC_ReadDeviceBlock(kCh, GetParam().wordDevice, kAddress, kWords, out.data(),
                                   nullptr);
    }
    Words seed(std::uint16_t base) {
        const Words w = {base, static_cast<std::uint16_t>(base + 1),
                         static_cast<std::uint16_t>(base + 2)};
        EXPECT_TRUE(writeWords(sim_, inst_.id, GetParam(), kAddress, w));
        return w;
    }

    SimClient sim_;
    SimClient::Instance inst_;
    std::unique_ptr<Relay> relay_;
};

TEST_P(FaultMatrix, EveryFaultGivesItsCodeInTimeAndTheNextReadIsRight) {
    const Row& row = GetParam();
    Words got;
    const Words first = seed(0x1100);
    ASSERT_EQ(read(got), RESULT_OK);
    ASSERT_EQ(got, first);
    const int answerLength = static_cast<int>(relay_->lastAnswer().size());
    std::string summary;
    std::uint16_t base = 0x2000;
    for (const FaultCase& f : kFaults) {
        if (!f.applies(row)) continue;
        SCOPED_TRACE(f.name);
        const Words truth = seed(base += 0x100);
        sim_.clear(inst_.id);
        Cell cell{sim_, inst_.id, *relay_, row, answerLength};
        f.arm(cell);

        const auto started = std::chrono::steady_clock::now();
        const double cpu0 = cpuMs();
        const std::uint32_t code = read(got);
        const long long ms = msSince(started);
        const double cpu = cpuMs() - cpu0;

        const bool codeRight = f.right(row, code);
        EXPECT_TRUE(codeRight) << "code 0x" << std::hex << code;
        if (code == RESULT_OK) {
            EXPECT_EQ(got, truth) << "an answer taken is the true one";
        }
        EXPECT_LE(ms, kTimeoutMs + kSlackMs);
        if (f.waitsWholeTimeout != nullptr && f.waitsWholeTimeout(row)) {
            EXPECT_GE(ms, kTimeoutMs - 20);
        }
        EXPECT_LT(cpu, 0.25 * static_cast<double>(ms) + 30.0)
            << "the wait spun: " << cpu << " ms CPU";
        EXPECT_EQ(sim_.frames(inst_.id).size(), 1u) << "one request on the wire";
        if (f.disarm != nullptr) f.disarm(cell);

        // The late answer must be waiting when the next read starts.
        if (f.lateAnswerMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(f.lateAnswerMs - ms + 150));
        }
        // A channel whose connection is gone is given up and opened again, as a host does.
        const bool hungUp = std::string(f.name).rfind("peer", 0) == 0;
        const bool reopened = PLC_IsOpen(kCh) == 0 || hungUp;
        if (reopened) {
            PLC_Close(kCh);
            ASSERT_EQ(PLC_Open(kCh), RESULT_OK);
        }
        const Words next = seed(base += 0x10);
        EXPECT_EQ(read(got), RESULT_OK) << "the read after it";
        EXPECT_EQ(got, next) << "the read after it";
        char line[160];
        std::snprintf(line, sizeof line, "  %-14s 0x%08X %s %5lld ms %5.1f ms CPU%s\n", f.name,
                      code, codeRight ? "right" : "WRONG", ms, cpu, reopened ? " (reopened)" : "");
        summary += line;
    }
    std::printf("fault matrix %s:\n%s", row.name, summary.c_str());
}

// The families whose faults the table above knows how to arm.
INSTANTIATE_TEST_SUITE_P(Rows, FaultMatrix,
                         ::testing::ValuesIn(rowsOf("mc fins kv-mc fa3 kv", true, false)), rowName);

}  // namespace
