// Serial instances on pseudo-terminals, as a host sees them through the slave device: frames
// cut from the byte stream, the host closing and reopening its port, the transport faults on
// the line, and a host that never reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/server.h"
#include "sim_bytes.h"

namespace {

using Clock = std::chrono::steady_clock;

long msSince(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A serial engine of the simplest kind: a request is text up to a carriage return, and the
// answer is "A:" and the request, padded with dots to `answerSize` bytes when that is larger.
class LineEngine : public sim::Engine {
public:
    explicit LineEngine(std::size_t answerSize = 0) : answerSize_(answerSize) {}
    std::size_t requestLength(const std::uint8_t* data, std::size_t n) override {
        for (std::size_t i = 0; i < n; ++i) {
            if (data[i] == '\r') return i + 1;
        }
        return 0;
    }
    std::vector<std::uint8_t> answer(const std::uint8_t* request, std::size_t n) override {
        Bytes out = text("A:");
        out.insert(out.end(), request, request + n);
        if (out.size() < answerSize_) out.insert(out.end() - 1, answerSize_ - out.size(), '.');
        return out;
    }
    std::string control(const std::vector<std::string>&) override { return "error none"; }

private:
    std::size_t answerSize_;
};

// The host's end: the slave opened as a COM port is, in raw mode.
class Host {
public:
    explicit Host(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY)) {
        termios t{};
        if (fd_ >= 0 && ::tcgetattr(fd_, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(fd_, TCSANOW, &t);
        }
    }
    ~Host() { close(); }
    bool open() const { return fd_ >= 0; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd() const { return fd_; }
    void send(const std::string& s) {
        ASSERT_EQ(::write(fd_, s.data(), s.size()), static_cast<ssize_t>(s.size()));
    }
    // One read's worth, or "" when nothing comes within waitMs.
    std::string receiveOnce(int waitMs) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, waitMs) != 1) return "";
        char buf[4096];
        ssize_t r = ::read(fd_, buf, sizeof buf);
        return r > 0 ? std::string(buf, static_cast<std::size_t>(r)) : "";
    }
    // Bytes until n have come or nothing more comes within waitMs.
    std::string receive(std::size_t n, int waitMs = 3000) {
        std::string got;
        while (got.size() < n) {
            std::string part = receiveOnce(waitMs);
            if (part.empty()) break;
            got += part;
        }
        return got;
    }

private:
    int fd_;
};

std::unique_ptr<sim::Instance> startLine(std::size_t answerSize = 0) {
    std::string error;
    auto inst = sim::Instance::startPty(std::make_unique<LineEngine>(answerSize), "", error);
    EXPECT_TRUE(inst) << error;
    return inst;
}

std::vector<std::string> framesOf(const sim::Instance& inst) {
    std::vector<std::string> out;
    for (const auto& f : inst.frames()) out.emplace_back(f.begin(), f.end());
    return out;
}

TEST(PtyInstance, ServesFramesAcrossCloseAndReopenOfTheSlave) {
    auto inst = startLine();
    ASSERT_TRUE(inst);
    EXPECT_EQ(inst->ptyPath().rfind("/dev/pts/", 0), 0u) << inst->ptyPath();
    {
        Host host(inst->ptyPath());
        ASSERT_TRUE(host.open());
        host.send("R1\rR2\r");  // two frames in one write
        EXPECT_EQ(host.receive(10), "A:R1\rA:R2\r");
        host.send("R");  // a frame in two writes
        EXPECT_EQ(host.receiveOnce(100), "");
        host.send("3\r");
        EXPECT_EQ(host.receive(5), "A:R3\r");
        host.send("R4");  // cut short by the close
    }
    // The close is seen within the hang-up poll; the cut frame is recorded unanswered.
    std::vector<std::string> frames;
    for (int i = 0; i < 300 && frames.size() < 4; ++i) {
        frames = framesOf(*inst);
        if (frames.size() < 4) ::usleep(10000);
    }
    EXPECT_EQ(frames, (std::vector<std::string>{"R1\r", "R2\r", "R3\r", "R4"}));
    EXPECT_FALSE(inst->exchanges().back().answered);

    for (int round = 0; round < 3; ++round) {  // the port is opened again and again
        Host host(inst->ptyPath());
        ASSERT_TRUE(host.open());
        host.send("R5\r");
        EXPECT_EQ(host.receive(5), "A:R5\r") << "round " << round;
    }
}

TEST(PtyInstance, TransportFaultsActOnTheLine) {
    auto inst = startLine();
    ASSERT_TRUE(inst);
    Host host(inst->ptyPath());
    ASSERT_TRUE(host.open());
    const std::string answer = "A:Q1\r";
    struct Case {
        const char* fault;
        std::string expected;  // all that arrives
        long minMs;            // not before
    } cases[] = {
        {"extra 2", answer + "\xEE\xEE", 0}, {"truncate 2", answer.substr(0, 3), 0},
        {"late 300", answer, 250},           {"split 2 300", answer, 250},
        {"dribble 60", answer, 4 * 50},
    };
    for (const Case& c : cases) {
        sim::Fault f;
        ASSERT_EQ(sim::parseFault(sim::splitWords(c.fault), 0, f), "") << c.fault;
        f.remaining = 1;
        inst->setFault(f);
        auto start = Clock::now();
        host.send("Q1\r");
        std::string first = host.receiveOnce(3000);
        std::string got = first + host.receive(c.expected.size() - first.size(), 500);
        EXPECT_EQ(got, c.expected) << c.fault;
        EXPECT_GE(msSince(start), c.minMs) << c.fault;
        const std::string kind = sim::splitWords(c.fault)[0];
        if (kind == "split") {
            EXPECT_EQ(first, "A:");
        } else if (kind == "dribble") {
            EXPECT_EQ(first, "A");  // one byte, then a pause
        }
    }
    sim::Fault garbage{sim::Fault::Kind::Garbage, 6, 0, 1};
    inst->setFault(garbage);
    host.send("Q1\r");
    EXPECT_EQ(host.receive(6).size(), 6u);
    inst->setFault(sim::Fault{sim::Fault::Kind::Silent, 0, 0, 1});
    host.send("Q1\r");
    EXPECT_EQ(host.receiveOnce(300), "");
    host.send("Q2\r");
    EXPECT_EQ(host.receive(5), "A:Q2\r");  // the silence was used up by one answer
    std::vector<std::string> faults;
    for (const auto& e : inst->exchanges()) faults.push_back(e.fault);
    EXPECT_EQ(faults, (std::vector<std::string>{"extra 2", "truncate 2", "late 300", "split 2 300",
                                                "dribble 60", "garbage 6", "silent", "none"}));
}

TEST(PtyInstance, HostThatNeverReadsHoldsNeitherEngineNorStop) {
    // Answers of 200 bytes to requests of 6: the line's buffers are full long before the
    // host stops writing.
    auto inst = startLine(200);
    ASSERT_TRUE(inst);
    Host host(inst->ptyPath());
    ASSERT_TRUE(host.open());
    ::fcntl(host.fd(), F_SETFL, ::fcntl(host.fd(), F_GETFL, 0) | O_NONBLOCK);
    std::size_t written = 0;
    const std::string request = "R0000\r";
    for (auto start = Clock::now(); written < 3000 * request.size() && msSince(start) < 2000;) {
        ssize_t r = ::write(host.fd(), request.data() + written % request.size(),
                            request.size() - written % request.size());
        if (r > 0) {
            written += static_cast<std::size_t>(r);
        } else {
            ::usleep(1000);
        }
    }
    ASSERT_GT(written / request.size(), 500u);  // far more answers than the line can hold
    auto start = Clock::now();
    EXPECT_EQ(inst->control({"anything"}), "error none");
    EXPECT_LT(msSince(start), 1000);
    start = Clock::now();
    inst->stop();
    EXPECT_LT(msSince(start), 2000);
}

TEST(PtyInstance, WaitingForAHostUsesNoProcessorTime) {
    auto inst = startLine();
    ASSERT_TRUE(inst);
    {
        Host host(inst->ptyPath());  // opened and closed once: the master now reports hang-up
        ASSERT_TRUE(host.open());
        host.send("R1\r");
        EXPECT_EQ(host.receive(5), "A:R1\r");
    }
    timespec before{}, after{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
    double cpuMs = (after.tv_sec - before.tv_sec) * 1e3 + (after.tv_nsec - before.tv_nsec) / 1e6;
    EXPECT_LT(cpuMs, 150.0);  // a spinning loop would take all 600
    Host again(inst->ptyPath());
    again.send("R2\r");
    EXPECT_EQ(again.receive(5), "A:R2\r");
}

}  // namespace
