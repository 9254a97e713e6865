// Channels used from several threads of a host: one thread reads a channel's processing
// time and open state and sets its Timeout while another runs operations on it; and the
// hammer, eight channels on eight threads writing random words and reading them back,
// closing and reopening as they go. The hammer runs for PLCWIRE_HAMMER_SECONDS (2 unless
// set; scripts/long-checks.sh hammer runs it long) and prints its figures.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "hard_rows.h"

namespace {

constexpr int kChannels = 8;

int envNumber(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::atoi(v) : fallback;
}

const Row& rowNamed(const char* name) {
    for (const Row& r : allRows()) {
        if (std::string(r.name) == name) return r;
    }
    return allRows().front();
}

TEST(Threads, ChannelFieldsAreReadAndSetWhileAnotherThreadOperates) {
    SimClient sim;
    ASSERT_TRUE(sim.ok()) << sim.lastError();
    const Row& row = rowNamed("Mc3EBinaryTcp");
    const SimClient::Instance inst = newRowInstance(sim, row);
    ASSERT_TRUE(inst.valid()) << sim.lastError();
    constexpr int kCh = 1;
    configureChannel(kCh, row, inst.port, 1000);
    ASSERT_EQ(PLC_Open(kCh), RESULT_OK);

    std::atomic<bool> running{true};
    std::atomic<long> looks{0};
    std::thread watcher([&] {
        for (int k = 0; running; ++k) {
            (void)GetLastProcesssingTime(kCh);
            (void)PLC_IsOpen(kCh);
            setTimeout(kCh, 1000 + (k % 2) * 500);
            (void)getTimeout(kCh);
            looks.fetch_add(1, std::memory_order_relaxed);
        }
    });
    int failures = 0;
    std::mt19937 random(7);
    for (int op = 0; op < 300; ++op) {
        if (op % 50 == 49) {
            PLC_Close(kCh);
            if (PLC_Open(kCh) != RESULT_OK) ++failures;
        }
        Words out(8), back(8);
        for (auto& w : out) w = static_cast<std::uint16_t>(random());
        if (PLC_WriteDeviceBlock(kCh, row.wordDevice, op, 8, out.data(), nullptr) != RESULT_OK ||
            PLC_ReadDeviceBlock(kCh, row.wordDevice, op, 8, back.data(), nullptr) != RESULT_OK ||
            back != out) {
            ++failures;
        }
    }
    running = false;
    watcher.join();
    EXPECT_EQ(failures, 0);
    EXPECT_GT(looks.load(), 0);
    PLC_Close(kCh);
    sim.close(inst.id);
}

TEST(Hammer, EightChannelsOnEightThreadsReadBackWhatTheyWrote) {
    const int seconds = envNumber("PLCWIRE_HAMMER_SECONDS", 2);
    // A mix of families, frames, codes and transports, one controller per channel.
    const char* rows[kChannels] = {"Mc3EBinaryUdp", "Mc3EBinaryTcp", "Mc4EAsciiTcp",
                                   "Mc1EBinaryUdp", "FinsUdp",       "FinsTcp",
                                   "Mc3EAsciiUdp",  "Mc4EBinaryTcp"};
    SimClient sim;
    ASSERT_TRUE(sim.ok()) << sim.lastError();
    std::vector<SimClient::Instance> instances;
    for (int ch = 0; ch < kChannels; ++ch) {
        const Row& row = rowNamed(rows[ch]);
        instances.push_back(newRowInstance(sim, row));
        ASSERT_TRUE(instances.back().valid()) << sim.lastError();
        configureChannel(ch, row, instances.back().port, 2000);
        ASSERT_EQ(PLC_Open(ch), RESULT_OK) << rows[ch];
    }
    std::atomic<long long> words{0}, operations{0}, wrong{0}, failed{0}, reopened{0};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::vector<std::thread> threads;
    for (int ch = 0; ch < kChannels; ++ch) {
        threads.emplace_back([&, ch] {
            const Row& row = rowNamed(rows[ch]);
            std::mt19937 random(static_cast<unsigned>(ch) * 7919u + 1u);
            Words out(600), back(600);
            for (long k = 1; std::chrono::steady_clock::now() < until; ++k) {
                const int count = 1 + static_cast<int>(random() % 600);
                const int address = static_cast<int>(random() % 20000);
                for (int i = 0; i < count; ++i) out[i] = static_cast<std::uint16_t>(random());
                std::int32_t done = 0;
                if (PLC_WriteDeviceBlock(ch, row.wordDevice, address, count, out.data(), &done) !=
                    RESULT_OK) {
                    ++failed;
                    continue;
                }
                if (PLC_ReadDeviceBlock(ch, row.wordDevice, address, count, back.data(), &done) !=
                    RESULT_OK) {
                    ++failed;
                    continue;
                }
                if (!std::equal(out.begin(), out.begin() + count, back.begin())) ++wrong;
                words += 2 * count;
                operations += 2;
                if (k % 200 == 0) {
                    PLC_Close(ch);
                    if (PLC_Open(ch) != RESULT_OK) ++failed;
                    ++reopened;
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    std::printf(
        "hammer: %d s, %lld operations, %lld words moved, %lld wrong, %lld failed, "
        "%lld reopens\n",
        seconds, operations.load(), words.load(), wrong.load(), failed.load(), reopened.load());
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(failed.load(), 0);
    EXPECT_GT(operations.load(), 0);
    for (int ch = 0; ch < kChannels; ++ch) {
        PLC_Close(ch);
        sim.close(instances[ch].id);
    }
}

}  // namespace
