// A Host Link controller of the simulator on a pseudo-terminal, reached by the library as
// a COM port: natively through PLCWIRE_COM<n> set to the slave's path, under Wine through
// the prefix's COM<n>, which points at PLCWIRE_WINE_COM_DIR/com<n> (scripts/wine-com.sh),
// where the simulator links its slave.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "support/sim_client.h"

// The COM port of the Host Link tests: inside the range the Windows leg wires.
constexpr int kHostLinkCom = 25;

// "new hostlink unit <unit> pty": the instance id, or -1 with `error` set.
inline int newHostLinkOnPty(SimClient& sim, int unit, std::string& error) {
    const char* wineDir = std::getenv("PLCWIRE_WINE_COM_DIR");
    const bool wine = wineDir != nullptr && wineDir[0] != '\0';
    std::string line = "new hostlink unit " + std::to_string(unit) + " pty";
    if (wine) line += " link " + std::string(wineDir) + "/com" + std::to_string(kHostLinkCom);
    const std::string reply = sim.command(line);
    std::istringstream words(reply);
    std::string ok, path;
    int id = -1;
    if (!(words >> ok >> id >> path) || ok != "ok") {
        error = reply;
        return -1;
    }
    if (!wine) {
        // putenv keeps the pointer: the entry lives as long as the process.
        static char entry[256];
        std::snprintf(entry, sizeof entry, "PLCWIRE_COM%d=%s", kHostLinkCom, path.c_str());
        putenv(entry);
    }
    return id;
}
