// Waiting for MC answers: pieces, error lengths and the grace after them, silence, partial
// answers and a receive buffer that fills before the answer is complete.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "mc_peer.h"

namespace {

constexpr McCoding k3EBin{McFrame::k3E, false};

class McReceiveTest : public McPeerTest {
protected:
    // Answers every request with the first `cut` bytes of a positive answer of five words,
    // in pieces of the given sizes.
    void answerInPieces(std::vector<int> sizes, int pauseMs, std::size_t cut = 21) {
        peer_.respond([sizes, pauseMs, cut](const McBytes& request, int) {
            McBytes whole = mcPositiveAnswer(k3EBin, request, mcWordData(k3EBin, 5));
            whole.resize(cut);
            McPeer::Reply r;
            r.pauseMs = pauseMs;
            std::size_t at = 0;
            for (int n : sizes) {
                const std::size_t end = std::min(whole.size(), at + static_cast<std::size_t>(n));
                r.pieces.emplace_back(whole.begin() + static_cast<long>(at),
                                      whole.begin() + static_cast<long>(end));
                at = end;
            }
            return r;
        });
    }
    std::uint32_t elapsedSince(std::uint32_t start) { return platTickMs() - start; }
    std::uint16_t v_[5] = {};
};

TEST_F(McReceiveTest, AnswerWhoseFirstPieceHasTheErrorLengthCompletesWhole) {
    open(k3EBin);
    // 20 bytes are the length of a 3E error answer; the last byte follows at once. A loaded
    // machine can hold the peer between its two sends for longer than the 3 ms grace, and
    // then the 20 bytes are rightly taken for a short answer: such a try tells nothing. A
    // try whose last byte was out within 2 ms of the first piece must be put together whole.
    answerInPieces({20, 1}, 0);
    bool told = false;
    for (int attempt = 0; attempt < 20 && !told; ++attempt) {
        std::memset(v_, 0, sizeof v_);
        const std::uint32_t r = mcReadDeviceBlock(0, 9, 0, 5, v_, nullptr);
        std::vector<long long> spans;
        for (int i = 0; i < 500 && spans.size() <= static_cast<std::size_t>(attempt); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            spans = peer_.replySpansUs();
        }
        ASSERT_EQ(spans.size(), static_cast<std::size_t>(attempt) + 1);
        if (spans.back() < 2000) {
            told = true;
            ASSERT_EQ(r, RESULT_OK) << "the last byte went out " << spans.back() << " us after";
            EXPECT_EQ(v_[4], 0x1004);
        } else {
            // The last byte, sent by now, is stale input for the next try.
            EXPECT_TRUE(r == RESULT_OK || r == RESULT_SHORT_RESPONSE) << r;
        }
    }
    EXPECT_TRUE(told) << "the peer never sent both pieces within 2 ms";
}

TEST_F(McReceiveTest, AnswerCutAtAnErrorLengthIsShortNotZeros) {
    open(k3EBin);
    // The length field promises five words, but the answer ends after 20 bytes.
    answerInPieces({20}, 0, 20);
    const std::uint32_t start = platTickMs();
    EXPECT_EQ(mcReadDeviceBlock(0, 9, 0, 5, v_, nullptr), RESULT_SHORT_RESPONSE);
    EXPECT_LT(elapsedSince(start), 900u);  // taken as complete after the grace, not the budget
}

TEST_F(McReceiveTest, SilenceAndPartialAnswers) {
    open(k3EBin, 300);
    peer_.respond([](const McBytes&, int) { return McPeer::Reply{}; });
    const std::uint32_t start = platTickMs();
    EXPECT_EQ(mcReadDeviceBlock(0, 9, 0, 5, v_, nullptr), RESULT_NO_RESPONSE);
    EXPECT_GE(elapsedSince(start), 250u);

    answerInPieces({7}, 0, 7);
    EXPECT_EQ(mcReadDeviceBlock(0, 9, 0, 5, v_, nullptr), RESULT_SHORT_RESPONSE);
}

TEST_F(McReceiveTest, ZeroTimeoutGivesUpAfterOnePoll) {
    open(k3EBin, 0);
    peer_.respond([](const McBytes&, int) { return McPeer::Reply{}; });
    const std::uint32_t start = platTickMs();
    EXPECT_EQ(mcReadDeviceBlock(0, 9, 0, 1, v_, nullptr), RESULT_NO_RESPONSE);
    EXPECT_GE(elapsedSince(start), 90u);
    EXPECT_LT(elapsedSince(start), 2000u);
}

TEST_F(McReceiveTest, FullReceiveBufferEndsTheWaitIncomplete) {
    open(k3EBin, 10000);
    peer_.respond([](const McBytes&, int) {
        return McPeer::Reply{{McBytes(3000, 0xD0), McBytes(3000, 0xD0)}};
    });
    const std::uint32_t start = platTickMs();
    EXPECT_EQ(mcReadDeviceBlock(0, 9, 0, 5, v_, nullptr), RESULT_SHORT_RESPONSE);
    EXPECT_LT(elapsedSince(start), 5000u);
}

TEST_F(McReceiveTest, ControllerEndCodesAndMalformedAnswers) {
    open(k3EBin);
    peer_.respond([](const McBytes& request, int index) {
        McBytes a = mcPositiveAnswer(k3EBin, request, McBytes(9, 0x00), 0xC059);
        if (index == 1) a[0] = 0xD4;  // wrong subheader
        if (index == 2) {
            // The length field gives fewer data than asked for although the count matches.
            a = mcPositiveAnswer(k3EBin, request, mcWordData(k3EBin, 5));
            a[7] = 8;
        }
        return McPeer::Reply{{a}};
    });
    EXPECT_EQ(mcReadDeviceBlock(0, 9, 0, 5, v_, nullptr), 0x0000C059u);
    EXPECT_EQ(mcReadDeviceBlock(0, 9, 0, 5, v_, nullptr), RESULT_BAD_RESPONSE);
    EXPECT_EQ(mcReadDeviceBlock(0, 9, 0, 5, v_, nullptr), RESULT_SHORT_RESPONSE);
}

// The contents of the log files in `folder`, joined.
std::string logText(const std::string& folder) {
    std::string all;
    DIR* d = opendir(folder.c_str());
    if (d == nullptr) return all;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream in(folder + "/" + e->d_name);
        std::stringstream ss;
        ss << in.rdbuf();
        all += ss.str();
    }
    closedir(d);
    return all;
}

TEST_F(McReceiveTest, LoggedReceivesShowWhatArrived) {
    char folder[] = "/tmp/plcwire-mc-log-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    setLogFolderForTest(folder);
    open(k3EBin, 200);
    setIsLogging(0, 1);
    peer_.respond([](const McBytes&, int) { return McPeer::Reply{}; });
    EXPECT_EQ(mcReadDeviceBlock(0, 9, 0, 5, v_, nullptr), RESULT_NO_RESPONSE);
    // Only the request: a receive that got nothing writes no record.
    std::string log = logText(folder);
    EXPECT_NE(log.find("Send: 50 00"), std::string::npos) << log;
    EXPECT_EQ(log.find("Recv:"), std::string::npos) << log;

    answerInPieces({7}, 0, 7);
    EXPECT_EQ(mcReadDeviceBlock(0, 9, 0, 5, v_, nullptr), RESULT_SHORT_RESPONSE);
    log = logText(folder);
    EXPECT_NE(log.find("Recv: D0 00 00 FF FF 03 00 (7byte)"), std::string::npos) << log;
    setIsLogging(0, 0);
    std::filesystem::remove_all(folder);
}

}  // namespace
