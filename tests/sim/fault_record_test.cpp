// The protocol-fault records of the FA-M3 and KV simulators keep only the latest entries,
// so that a long hammer or soak run cannot grow a simulator's memory without end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "fa3/fa3_engine.h"
#include "kv/kv_engine.h"

namespace {

std::vector<std::string> words(sim::Engine& e, const std::string& line) {
    return sim::splitWords(e.control(sim::splitWords(line)));
}

void ask(sim::Engine& e, const std::string& request) {
    const std::vector<std::uint8_t> bytes(request.begin(), request.end());
    (void)e.answer(bytes.data(), bytes.size());
}

TEST(FaultRecords, Fa3FiredKeepsTheLatestAnswers) {
    sim::Fa3Engine engine(true);
    ASSERT_EQ(engine.control(sim::splitWords("error 41 once")), "ok");
    ask(engine, "01WRDD100,01\r\n");
    EXPECT_EQ(words(engine, "fired")[2], "error");
    for (std::size_t k = 0; k < sim::Fa3Engine::kFiredKept; ++k) ask(engine, "01WRDD100,01\r\n");
    const auto fired = words(engine, "fired");
    ASSERT_EQ(fired.size(), sim::Fa3Engine::kFiredKept + 2);
    EXPECT_EQ(fired[1], std::to_string(sim::Fa3Engine::kFiredKept));
    // The error answer was the oldest entry and has gone.
    for (std::size_t k = 2; k < fired.size(); ++k) ASSERT_EQ(fired[k], "none") << k;
}

TEST(FaultRecords, KvFiredKeepsTheLatestFaults) {
    sim::KvEngine engine;
    ASSERT_EQ(engine.control(sim::splitWords("short once")), "ok");
    ask(engine, "RDS DM0.H 1\r");
    ASSERT_EQ(engine.control(sim::splitWords("error E1")), "ok");
    for (std::size_t k = 0; k < sim::KvEngine::kFiredKept; ++k) ask(engine, "CR\r");
    const auto fired = words(engine, "fired");
    ASSERT_EQ(fired.size(), sim::KvEngine::kFiredKept + 2);
    EXPECT_EQ(fired[1], std::to_string(sim::KvEngine::kFiredKept));
    EXPECT_EQ(fired[2], "error_E1");  // "short_1" was the oldest and has gone
}

}  // namespace
