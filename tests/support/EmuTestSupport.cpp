/*
 * Locates target images, moves files between disk and memory, assembles small raw images and runs
 * the host tools as child processes. A run goes through runTool, which builds one shell command,
 * sends the tool's two output streams to files in a scratch directory and reads them back into a
 * ToolRun. vectorImage lays out a list of words and leaves the byte order to words.
 */
#include "EmuTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace emutest {

std::string targetBuildDir()
{
    const char *env = std::getenv("ZELV_TARGET_BUILD_DIR");
    // An empty variable counts as unset, so it also falls back to the compiled-in directory.
    return env && *env ? env : ZELV_TARGET_BUILD_DIR;
}

std::string targetImage(const std::string &name, const char *suffix)
{
    return targetBuildDir() + "/" + name + "/" + name + suffix;
}

bool fileExists(const std::string &path)
{
    return std::filesystem::exists(path);
}

std::vector<uint8_t> readFile(const std::string &path)
{
    // A file that cannot be opened yields an empty vector, just as an empty file does.
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::string readText(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string scratchDir(const std::string &name)
{
    // The process id keeps test processes that run side by side apart. Within one process the same
    // name gives the same path, and what it held is deleted.
    std::filesystem::path p = std::filesystem::temp_directory_path() / ("zelv-emu-" + std::to_string(getpid()) + "-" + name);
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string();
}

static std::string quote(const std::string &s)
{
    std::string q = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and reopens it: a'b becomes 'a'\''b'.
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

ToolRun runEmu(const std::vector<std::string> &args)
{
    return runTool("fwprog-emu", args);
}

std::vector<uint8_t> vectorImage(std::initializer_list<uint32_t> code)
{
    std::vector<uint32_t> w;
    w.push_back(0xEA000016u);                    // b 0x60
    for (int i = 1; i < 8; ++i)
        w.push_back(0xE59FF018u);                // ldr pc, [pc, #24]: never taken
    // Eight words already cover 0x00 to 0x1C; these sixteen cover 0x20 to 0x5C, so the caller's
    // code lands at 0x60, the target of the first branch.
    for (uint32_t off = 0x20; off < 0x60; off += 4)
        w.push_back(off == 0x40 ? 0x013C0000u : off == 0x50 ? 0x013D0000u : 0xE320F000u);
    w.insert(w.end(), code.begin(), code.end());
    return words(w);
}

std::vector<uint8_t> words(const std::vector<uint32_t> &w)
{
    std::vector<uint8_t> b;
    // Lowest byte first whatever the host's order: 0xEA000016 becomes 16 00 00 EA.
    for (uint32_t v : w)
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return b;
}

ToolRun runTool(const std::string &tool, const std::vector<std::string> &args)
{
    std::string dir = scratchDir("tool-io-" + tool);
    std::string cmd = quote(std::string(ZELV_BIN_DIR) + "/" + tool);
    for (const std::string &a : args)
        cmd += " " + quote(a);
    cmd += " >" + quote(dir + "/out") + " 2>" + quote(dir + "/err") + " </dev/null";
    ToolRun r;
    int st = std::system(cmd.c_str());
    // The status is -1 when the shell did not exit normally or system could not start it.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = readText(dir + "/out");
    r.err = readText(dir + "/err");
    std::filesystem::remove_all(dir);
    return r;
}

} // namespace emutest
