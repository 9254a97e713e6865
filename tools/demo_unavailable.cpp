// plcwire demo in a build without the simulators (the Windows build): it says so.
#include "cli.h"

namespace cli {

int runDemo(const Options&) {
    printError(
        "demo: this build has no simulators; run plcwire-sim on Linux and point plcwire at "
        "it (--ip, --port)");
    return kExitFailed;
}

}  // namespace cli
