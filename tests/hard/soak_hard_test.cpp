// The soak: many operations and open/close cycles over UDP and TCP leave the process's
// descriptors and memory where they were after a warm-up, and the simulator's memory too.
// PLCWIRE_SOAK_OPERATIONS and PLCWIRE_SOAK_CYCLES set the amounts (20000 and 300 unless
// set; scripts/long-checks.sh soak runs a million and ten thousand); the figures are printed.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "hard_rows.h"

namespace {

long envNumber(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::atol(v) : fallback;
}

int openDescriptors() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d) != nullptr) ++n;
        ::closedir(d);
    }
    return n;
}

// Resident memory of a process in KiB (VmRSS), -1 when it cannot be read.
long residentKiB(const std::string& pid) {
    std::ifstream status("/proc/" + pid + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

// The simulator runs beside this program, a child of the same runner (tests/run_with_sim.sh).
std::string simulatorPid() {
    const std::string parent = std::to_string(::getppid());
    std::ifstream children("/proc/" + parent + "/task/" + parent + "/children");
    for (std::string pid; children >> pid;) {
        std::ifstream comm("/proc/" + pid + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name == "plcwire-sim") return pid;
    }
    return "";
}

TEST(Soak, DescriptorsAndMemoryStayFlat) {
    const long operations = envNumber("PLCWIRE_SOAK_OPERATIONS", 20000);
    const long cycles = envNumber("PLCWIRE_SOAK_CYCLES", 300);
    SimClient sim;
    ASSERT_TRUE(sim.ok()) << sim.lastError();
    const char* names[3] = {"Mc3EBinaryUdp", "FinsTcp", "Mc3EAsciiTcp"};
    std::vector<Row> rows;
    std::vector<SimClient::Instance> instances;
    for (const char* name : names) {
        for (const Row& r : allRows()) {
            if (std::string(r.name) == name) rows.push_back(r);
        }
        instances.push_back(newRowInstance(sim, rows.back()));
        ASSERT_TRUE(instances.back().valid()) << sim.lastError();
    }
    const int channels = static_cast<int>(rows.size());
    for (int ch = 0; ch < channels; ++ch) {
        configureChannel(ch, rows[ch], instances[ch].port, 2000);
        ASSERT_EQ(PLC_Open(ch), RESULT_OK);
    }
    long failures = 0;
    auto run = [&](long ops, long openCloseCycles) {
        Words out(16), back(16);
        const long every = openCloseCycles > 0 ? std::max(1L, ops / openCloseCycles) : ops + 1;
        long cyclesDone = 0;
        for (long k = 0; k < ops; ++k) {
            const int ch = static_cast<int>(k % channels);
            const int address = static_cast<int>(k % 5000);
            for (int i = 0; i < 16; ++i) out[i] = static_cast<std::uint16_t>(k * 31 + i);
            if (k % 2 == 0) {
                if (PLC_WriteDeviceBlock(ch, rows[ch].wordDevice, address, 16, out.data(),
                                         nullptr) != RESULT_OK) {
                    ++failures;
                }
            } else if (PLC_ReadDeviceBlock(ch, rows[ch].wordDevice, address, 16, back.data(),
                                           nullptr) != RESULT_OK) {
                ++failures;
            }
            if (k % every == every - 1 && cyclesDone < openCloseCycles) {
                for (int c = 0; c < channels; ++c) {
                    PLC_Close(c);
                    if (PLC_Open(c) != RESULT_OK) ++failures;
                }
                ++cyclesDone;
            }
        }
        while (cyclesDone++ < openCloseCycles) {
            for (int c = 0; c < channels; ++c) {
                PLC_Close(c);
                if (PLC_Open(c) != RESULT_OK) ++failures;
            }
        }
    };
    // Warm-up: the allocator and the socket library settle, and each instance's request
    // record fills to its limit (4096), after which it holds its size.
    run(3 * 4200, 30);
    const std::string simPid = simulatorPid();
    const int fds0 = openDescriptors();
    const long rss0 = residentKiB("self");
    const long simRss0 = simPid.empty() ? -1 : residentKiB(simPid);

    run(operations, cycles);

    const int fds1 = openDescriptors();
    const long rss1 = residentKiB("self");
    const long simRss1 = simPid.empty() ? -1 : residentKiB(simPid);
    std::printf(
        "soak: %ld operations, %ld open/close cycles of %d channels, %ld failed; "
        "descriptors %d -> %d; memory %ld -> %ld KiB; simulator %ld -> %ld KiB\n",
        operations, cycles, channels, failures, fds0, fds1, rss0, rss1, simRss0, simRss1);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(fds1, fds0);
    EXPECT_LT(rss1 - rss0, 4096) << "memory grew";
    if (simRss0 > 0) {
        // Loose: a sanitizer build of the simulator holds freed memory in quarantine for a
        // while; a record without bound grows by gigabytes in a long run.
        EXPECT_LT(simRss1 - simRss0, 65536) << "the simulator's memory grew";
    }
    for (int ch = 0; ch < channels; ++ch) {
        PLC_Close(ch);
        sim.close(instances[ch].id);
    }
}

}  // namespace
