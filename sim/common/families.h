// The controller families that plcwire-sim hosts, by name, with their options.
//   mc    <1e|3e|4e> <ascii|binary>    MELSEC communication frames
//   mc-serial <1c|2c|3c|4c> <1..5> [nosum]   MELSEC serial frames (format 5: 4c only)
//   fins                                FINS (FINS/TCP framing on a TCP transport)
//   fa3   <ascii|binary>                FA-M3 personal-computer link
//   kv                                  KV upper link (the same lines on every transport)
//   kv-mc <3e|4e> <ascii|binary> | 1c <1|4> [nosum]   KV controllers through MC frames
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/engine.h"
#include "common/server.h"

namespace sim {

// The engine of `family` with its options (the words between the family name and the
// transport). Null with `error` set for an unknown family or bad options.
std::unique_ptr<Engine> makeFamilyEngine(const std::string& family,
                                         const std::vector<std::string>& options,
                                         TransportKind kind, std::string& error);

// The family names this build hosts, separated by spaces.
std::string familyNames();

}  // namespace sim
