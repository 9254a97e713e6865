// The few things of the host system the tool needs beside the library: host_posix.cpp and
// host_win32.cpp implement them, one of them built per system.
#pragma once

#include <ctime>
#include <string>

namespace cli {

// '/' or '\\' between a folder and a file name.
extern const char kHostPathSeparator;

// True when `text` is a dotted IPv4 address (`dotted` then true) from which this host can
// send: a socket binds to it. A text that is no dotted address gives false and `dotted`
// false.
bool hostIsLocalAddress(const std::string& text, bool& dotted);

// The folder of the loaded library file, where the library writes its frame logs.
std::string hostLibraryFolder();

// True when files can be created in `folder`; otherwise `why` says why not.
bool hostFolderWritable(const std::string& folder, std::string& why);

// The local time of `t`.
std::tm hostLocalTime(std::time_t t);

}  // namespace cli
