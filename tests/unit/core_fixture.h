// A fixture that gives every test freshly loaded channels and closes them afterwards.
#pragma once

#include <gtest/gtest.h>

#include "core/channel.h"
#include "core/drivers.h"
#include "core/framelog.h"

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int ch = 0; ch < kChannelCount; ++ch) PLC_Close(ch);
        libraryLoad();
    }
    void TearDown() override {
        for (int ch = 0; ch < kChannelCount; ++ch) PLC_Close(ch);
        setDriverTableForTest(nullptr, 0);
        setLogClockForTest(nullptr);
        setLogFolderForTest(nullptr);
        libraryLoad();
    }
    // The open state without a transport: the settings rules only look at isOpen.
    static void markOpen(int ch, bool open) { g_state[ch].isOpen = open ? 1 : 0; }
};
