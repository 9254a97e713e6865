// Get/set export pairs for the per-channel protocol records (McConfig, FinsConfig,
// Fa3Config). These setters are never refused while the channel is open.
#pragma once

#include "core/channel.h"

// Defines getNAME(channel) returning RECORD[channel].NAME and setNAME(channel, value)
// storing STORE(value, old): STORE is an expression of `v` (the new value) and `old`.
#define PLCWIRE_RECORD_SETTING(RECORD, NAME, STORE)                                       \
    extern "C" PLCWIRE_API std::int32_t PLCWIRE_CALL get##NAME(std::int32_t ch) {         \
        return RECORD[channelIndex(ch)].NAME;                                             \
    }                                                                                     \
    extern "C" PLCWIRE_API void PLCWIRE_CALL set##NAME(std::int32_t ch, std::int32_t v) { \
        std::int32_t& field = RECORD[channelIndex(ch)].NAME;                              \
        [[maybe_unused]] const std::int32_t old = field;                                  \
        field = (STORE);                                                                  \
    }
