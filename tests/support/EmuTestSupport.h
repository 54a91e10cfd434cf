// Shared bits of the emulator suites: where the target images are, running
// the command-line tool.
#ifndef TESTS_SUPPORT_EMUTESTSUPPORT_H
#define TESTS_SUPPORT_EMUTESTSUPPORT_H

#include <cstdint>
#include <initializer_list>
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
// Runs build/host/bin/<tool> with the arguments (each quoted).
ToolRun runTool(const std::string &tool, const std::vector<std::string> &args);
// Runs build/host/bin/fwprog-emu with the arguments.
ToolRun runEmu(const std::vector<std::string> &args);

// A raw image with this utility's vector block (the reset vector branching to
// 0x60, the record and command address words, NOP fill) and then the given
// instruction words at 0x60.
std::vector<uint8_t> vectorImage(std::initializer_list<uint32_t> code);
// Instruction or data words as the image's little-endian bytes.
std::vector<uint8_t> words(const std::vector<uint32_t> &w);

} // namespace emutest

#endif
