// Shared bits of the emulator suites: where the target images are, running
// the command-line tool.
#ifndef TESTS_TOOLS_EMUTESTSUPPORT_H
#define TESTS_TOOLS_EMUTESTSUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

namespace emutest {

// build/target of this tree, or $ZELV_TARGET_BUILD_DIR.
std::string targetBuildDir();
// build/target/<name>/<name>.elf and .bin
std::string targetImage(const std::string &name, const char *suffix);
bool fileExists(const std::string &path);
std::vector<uint8_t> readFile(const std::string &path);
std::string readText(const std::string &path);
void writeFile(const std::string &path, const std::vector<uint8_t> &bytes);
// A fresh empty directory for one test.
std::string scratchDir(const std::string &name);

struct ToolRun {
    int status = -1;       // exit status
    std::string out, err;  // standard output and error
};
// Runs build/host/bin/fwprog-emu with the arguments (each quoted).
ToolRun runEmu(const std::vector<std::string> &args);

} // namespace emutest

#endif
