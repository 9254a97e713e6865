// Load and unload of the shared library: the channels get their defaults before the host
// can call anything, and are closed when the library goes away.
#include "core/channel.h"

namespace {
__attribute__((constructor)) void onLibraryLoad() {
    libraryLoad();
}
__attribute__((destructor)) void onLibraryUnload() {
    libraryUnload();
}
}  // namespace
