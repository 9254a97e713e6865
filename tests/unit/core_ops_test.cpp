// The bit changes and random access written once over a driver's block read, block write
// and bit write, against a fake driver that records every call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bit_ops.h"
#include "core/random_runs.h"

namespace {

struct Call {
    std::string op;
    std::int32_t type;
    std::int32_t address;
    std::int32_t count;   // points of a block call; the bit's value (1 on, 0 off) of a bit write
    std::uint16_t first;  // first value written, or 0
};

// The fake driver: device memory is address * 3 + type (as a word), and a failure can be
// set for the n-th call.
std::vector<Call> g_calls;
int g_failAt = -1;
constexpr ResultCode kControllerError = 0x0000C059u;

ResultCode result() {
    return static_cast<int>(g_calls.size()) - 1 == g_failAt ? kControllerError : RESULT_OK;
}

ResultCode fakeRead(int, std::int32_t type, std::int32_t address, std::int32_t count,
                    std::uint16_t* values, std::int32_t* done) {
    g_calls.push_back({"read", type, address, count, 0});
    if (done != nullptr) *done = -99;  // the helpers pass no done count
    const ResultCode r = result();
    if (r != RESULT_OK) return r;
    for (int i = 0; i < count; ++i)
        values[i] = static_cast<std::uint16_t>((address + i) * 3 + type);
    return RESULT_OK;
}

ResultCode fakeWrite(int, std::int32_t type, std::int32_t address, std::int32_t count,
                     const std::uint16_t* values, std::int32_t*) {
    g_calls.push_back({"write", type, address, count, values[0]});
    return result();
}

ResultCode fakeWriteBit(int, bool on, std::int32_t type, std::int32_t address, std::int32_t bit) {
    g_calls.push_back({"bit", type, address, on ? 1 : 0, static_cast<std::uint16_t>(bit)});
    return result();
}

class CoreOps : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        g_failAt = -1;
    }
};

TEST_F(CoreOps, ChangeBitInWordReadsChangesAndWritesBack) {
    // D10 holds 30 + 6 = 0x24; bit 17 is bit 1.
    struct Case {
        BitChange change;
        std::int32_t bit;
        std::uint16_t written;
    };
    const Case cases[] = {{BitChange::Set, 17, 0x26},
                          {BitChange::Set, 2, 0x24},  // already set
                          {BitChange::Reset, 2, 0x20},
                          {BitChange::Invert, 5, 0x04},
                          {BitChange::Invert, -1, 0x8024}};  // bit AND 15
    for (const Case& c : cases) {
        g_calls.clear();
        ASSERT_EQ(changeBitInWord(0, fakeRead, fakeWrite, 6, 10, c.bit, c.change), RESULT_OK);
        ASSERT_EQ(g_calls.size(), 2u);
        EXPECT_EQ(g_calls[0].op, "read");
        EXPECT_EQ(g_calls[0].count, 1);
        EXPECT_EQ(g_calls[1].op, "write");
        EXPECT_EQ(g_calls[1].address, 10);
        EXPECT_EQ(g_calls[1].first, c.written) << c.bit;
    }
    g_calls.clear();
    g_failAt = 0;
    EXPECT_EQ(changeBitInWord(0, fakeRead, fakeWrite, 6, 10, 1, BitChange::Set), kControllerError);
    EXPECT_EQ(g_calls.size(), 1u) << "a failed read writes nothing";
}

TEST_F(CoreOps, ReverseBitDeviceWritesTheInverseOfTheBitRead) {
    // The word at 32 of type 0 is 96 = 0x60: bits 5 and 6 set.
    const BitSource fromWord{.readType = 0, .readAddress = 32, .readBit = 37};
    ASSERT_EQ(reverseBitDevice(0, fakeRead, fakeWriteBit, fromWord, 0, 37, 9), RESULT_OK);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].address, 32);
    EXPECT_EQ(g_calls[1].op, "bit");
    EXPECT_EQ(g_calls[1].address, 37);
    EXPECT_EQ(g_calls[1].count, 0) << "bit 5 was on, so it is written off";
    EXPECT_EQ(g_calls[1].first, 9) << "the caller's bit number reaches the bit write";

    g_calls.clear();
    const BitSource twin{.readType = 106, .readAddress = 32, .readBit = 4};
    ASSERT_EQ(reverseBitDevice(0, fakeRead, fakeWriteBit, twin, 6, 32, 4), RESULT_OK);
    EXPECT_EQ(g_calls[0].type, 106);
    EXPECT_EQ(g_calls[1].type, 6);
    EXPECT_EQ(g_calls[1].count, 1);  // 32 * 3 + 106 = 0xCA: bit 4 off, so written on

    g_calls.clear();
    g_failAt = 0;
    EXPECT_EQ(reverseBitDevice(0, fakeRead, fakeWriteBit, twin, 6, 32, 4), kControllerError);
    EXPECT_EQ(g_calls.size(), 1u);
}

std::int32_t stepOf(std::int32_t type) {
    return type < 6 ? 16 : 1;  // types 0 to 5: 16 bit devices per word
}

ResultCode refuseType40(int, const PlcDeviceEntry& r) {
    return r.deviceType == 40 ? RESULT_BAD_DEVICE : RESULT_OK;
}

TEST_F(CoreOps, RandomReadIsRunsOfNeighbouringRecords) {
    const RandomRunRules rules{.read = fakeRead, .step = stepOf, .checkHead = refuseType40};
    const PlcDeviceEntry list[] = {{6, 100, 0}, {6, 101, 0}, {6, 103, 0}, {0, 0, 0},
                                   {0, 16, 0},  {7, 5, 0},   {6, 6, 0}};
    std::uint16_t values[7] = {};
    std::int32_t done = -1;
    ASSERT_EQ(readRandomAsRuns(0, rules, list, 7, values, &done), RESULT_OK);
    const std::vector<std::pair<std::int32_t, std::int32_t>> runs = {
        {100, 2}, {103, 1}, {0, 2}, {5, 1}, {6, 1}};
    ASSERT_EQ(g_calls.size(), runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(g_calls[i].address, runs[i].first);
        EXPECT_EQ(g_calls[i].count, runs[i].second);
    }
    EXPECT_EQ(done, 7);
    EXPECT_EQ(values[1], 101 * 3 + 6);
    EXPECT_EQ(values[4], 1 * 3 + 0);  // the second word of the run of bit words

    // A failure part-way keeps the done count of the runs read before it.
    g_calls.clear();
    g_failAt = 1;
    EXPECT_EQ(readRandomAsRuns(0, rules, list, 7, values, &done), kControllerError);
    EXPECT_EQ(done, 2);

    // Addresses that would wrap never join a run; a refused head ends the read.
    g_calls.clear();
    g_failAt = -1;
    const PlcDeviceEntry edge[] = {{6, INT32_MAX, 0}, {6, INT32_MIN, 0}, {40, 1, 0}};
    EXPECT_EQ(readRandomAsRuns(0, rules, edge, 3, values, &done), RESULT_BAD_DEVICE);
    EXPECT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(done, 2);
}

TEST_F(CoreOps, RandomWriteIsOneSingleWritePerRecord) {
    const PlcDeviceEntry list[] = {{100, 1, 0}, {101, 2, 0}, {40, 3, 0}, {102, 4, 0}};
    const std::uint16_t values[] = {11, 22, 33, 44};
    std::int32_t done = -1;
    EXPECT_EQ(writeRandomAsSingles(0, fakeWrite, refuseType40, list, 4, values, &done),
              RESULT_BAD_DEVICE);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[1].type, 101);
    EXPECT_EQ(g_calls[1].count, 1);
    EXPECT_EQ(g_calls[1].first, 22);
    EXPECT_EQ(done, 2);

    g_calls.clear();
    EXPECT_EQ(writeRandomAsSingles(0, fakeWrite, nullptr, list, 4, values, &done), RESULT_OK);
    EXPECT_EQ(g_calls.size(), 4u);
    EXPECT_EQ(done, 4);
}

TEST_F(CoreOps, RandomAccessRefusesMissingArgumentsBeforeAnyCall) {
    const RandomRunRules rules{.read = fakeRead, .step = stepOf};
    const PlcDeviceEntry list[] = {{6, 1, 0}};
    std::uint16_t values[1];
    std::int32_t done = 5;
    EXPECT_EQ(readRandomAsRuns(0, rules, nullptr, 1, values, &done), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(readRandomAsRuns(0, rules, list, 1, nullptr, nullptr), RESULT_BAD_ARGUMENT);
    EXPECT_EQ(readRandomAsRuns(0, rules, list, 0, values, nullptr), RESULT_BAD_ARGUMENT);
    done = 5;
    EXPECT_EQ(writeRandomAsSingles(0, fakeWrite, nullptr, list, -1, values, &done),
              RESULT_BAD_ARGUMENT);
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(g_calls.empty());
}

}  // namespace
