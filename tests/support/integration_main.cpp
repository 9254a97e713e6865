// The main of the integration tests: the simulator's control address comes from the
// environment (tests/run_with_sim.sh sets it).
#include <gtest/gtest.h>

#include "platform/platform.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    platSocketsStart();
    const int result = RUN_ALL_TESTS();
    platSocketsRelease();
    return result;
}
