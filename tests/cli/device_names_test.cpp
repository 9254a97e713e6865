// The device-type constants of plcwire_devices.h name the same types as the command-line
// tool's name tables: every MC, FINS, FA-M3 and KV macro is read from the header file
// itself, so a constant added there is checked without touching this test.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "cli.h"
#include "plcwire_devices.h"

namespace {

// "#define <prefix>NAME <number>" lines of the header, as NAME -> number.
std::map<std::string, int> macros(const std::string& prefix) {
    std::ifstream in(PLCWIRE_DEVICES_HEADER);
    std::map<std::string, int> found;
    const std::string start = "#define " + prefix;
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, start.size(), start) != 0) continue;
        std::istringstream words(line.substr(start.size()));
        std::string name, value;
        words >> name >> value;
        if (name.find('(') != std::string::npos || value.empty() ||
            value.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        found[name] = std::stoi(value);
    }
    return found;
}

cli::Device parse(cli::Notation n, const std::string& text) {
    cli::Device d;
    std::string error;
    EXPECT_TRUE(cli::parseDevice(n, text, d, error)) << text << ": " << error;
    return d;
}

TEST(DeviceConstants, EveryMcConstantIsTheToolsTypeOfThatName) {
    const auto mc = macros("PLCWIRE_MC_");
    ASSERT_EQ(mc.size(), 28u);
    for (const auto& [name, type] : mc) {
        SCOPED_TRACE(name);
        EXPECT_EQ(parse(cli::Notation::Mc, name + "10").type, type);
        EXPECT_EQ(cli::deviceName(cli::Notation::Mc, type, 0x10).substr(0, name.size()), name);
    }
}

TEST(DeviceConstants, EveryFa3ConstantIsTheToolsTypeOfThatName) {
    const auto fa3 = macros("PLCWIRE_FA3_");
    ASSERT_EQ(fa3.size(), 21u);
    for (const auto& [name, type] : fa3) {
        SCOPED_TRACE(name);
        EXPECT_EQ(parse(cli::Notation::Fa3, name + "10").type, type);
        EXPECT_EQ(cli::isBitType(cli::Notation::Fa3, type), type <= 7);
    }
}

TEST(DeviceConstants, EveryKvConstantIsTheToolsTypeOfThatMnemonic) {
    const auto kv = macros("PLCWIRE_KV_");
    ASSERT_EQ(kv.size(), 28u);
    for (const auto& [name, type] : kv) {
        SCOPED_TRACE(name);
        // CTH and CTC have three types each; the mnemonic names the first, the contact.
        const std::size_t underscore = name.find('_');
        const std::string mnemonic = name.substr(0, underscore);
        if (underscore != std::string::npos && name.substr(underscore) != "_CONTACT") continue;
        EXPECT_EQ(parse(cli::Notation::Kv, mnemonic + "10").type, type);
    }
}

TEST(DeviceConstants, EveryFinsAreaConstantIsTheToolsWordAndBitType) {
    const auto fins = macros("PLCWIRE_FINS_");
    int areas = 0;
    for (const auto& [name, type] : fins) {
        if (name == "EM_BANK_COUNT") continue;
        SCOPED_TRACE(name);
        const bool bit = name.size() > 4 && name.compare(name.size() - 4, 4, "_BIT") == 0;
        const std::string area = bit ? name.substr(0, name.size() - 4) : name;
        EXPECT_EQ(parse(cli::Notation::Fins, area + "7" + (bit ? ".03" : "")).type, type);
        areas += bit ? 0 : 1;
    }
    EXPECT_EQ(areas, 8);
    for (int bank = 0; bank < PLCWIRE_FINS_EM_BANK_COUNT; ++bank) {
        char word[16];
        std::snprintf(word, sizeof word, "E%X_5", bank);
        SCOPED_TRACE(word);
        EXPECT_EQ(parse(cli::Notation::Fins, word).type, PLCWIRE_FINS_EM_BANK(bank));
        EXPECT_EQ(parse(cli::Notation::Fins, std::string(word) + ".15").type,
                  PLCWIRE_FINS_EM_BANK_BIT(bank));
    }
}

}  // namespace
