// Files as the host programs treat them, the way cp, install and rsync do:
//   - an output that names an input, or another output, is refused before
//     anything is opened (same device and inode when the file exists, so
//     symlinks and hard links count; else the same resolved path);
//   - a regular-file output is written to a temporary file in its folder,
//     flushed and renamed into place only when complete; character devices
//     and FIFOs are written straight; a directory is refused;
//   - every read, write, flush and close is checked, and an error names the
//     file the user gave with the system's reason: "FILE: what (reason)".
// Temporary files are removed when a signal ends the program
// (installCleanupOnSignals), and SIGINT and SIGTERM can be held while a write
// must not be cut short (SignalHold).
#ifndef TOOLS_COMMON_HOSTFILES_H
#define TOOLS_COMMON_HOSTFILES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hostio {

// "PATH: what (strerror(errnum))"
std::string ioError(const std::string &path, const char *what, int errnum);

// A file of the command line and the option (or argument) that named it.
struct Named {
    std::string option;   // "--record", "MANIFEST"
    std::string path;     // as the user gave it; empty: not given
};

// Every output against every input and every other output. Character devices
// (/dev/null) may be named more than once. Empty when no two clash, else the
// one line that names both.
std::string checkClashes(const std::vector<Named> &inputs, const std::vector<Named> &outputs);

// Opens a file for reading; a directory is refused. -1 with the message in err.
int openForReading(const std::string &path, std::string &err);
// Reads fd to its end (at most maxBytes + 1 bytes, so that a caller sees a
// file longer than maxBytes); messages name path.
bool readFd(int fd, const std::string &path, std::string &out, std::string &err, uint64_t maxBytes = UINT64_MAX);
bool readFd(int fd, const std::string &path, std::vector<uint8_t> &out, std::string &err,
            uint64_t maxBytes = UINT64_MAX);

// Reads the whole file, as openForReading and readFd do.
bool readFile(const std::string &path, std::vector<uint8_t> &out, std::string &err, uint64_t maxBytes = UINT64_MAX);
bool readFile(const std::string &path, std::string &out, std::string &err, uint64_t maxBytes = UINT64_MAX);

// A new file beside path (".NAME.XXXXXX" in its folder), open for reading and
// writing, removed again should a signal end the program. -1 with the message
// in err, naming shown (else path).
int createTemp(const std::string &path, std::string &tempPath, std::string &err, const std::string &shown = "");
// Forgets a temporary file for the signal clean-up (it was renamed or removed).
void forgetTemp(const std::string &tempPath);
// Renames a finished temporary file to path. noReplace: fail (EEXIST) when
// path exists. The message in err names shown (else path).
bool renameInto(const std::string &tempPath, const std::string &path, bool noReplace, std::string &err,
                const std::string &shown = "");

// An output file. open() refuses a directory, writes a character device, a
// FIFO or a descriptor of this process (/dev/stdout, /proc/self/fd/N) straight
// and anything else through a temporary file, which commit() flushes to disk
// and renames into place; without a commit the temporary file is removed.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    ~OutputFile() { discard(); }

    bool open(const std::string &path, std::string &err);
    bool isOpen() const { return fd_ >= 0; }
    const std::string &path() const { return path_; }
    int fd() const { return fd_; }
    bool write(const void *data, size_t size, std::string &err);
    bool commit(std::string &err);
    void discard();

private:
    std::string path_, target_, temp_;
    int fd_ = -1;
    bool failed_ = false;
};

// Removes the temporary files of this process when SIGINT, SIGTERM, SIGHUP,
// SIGPIPE (a reader of an output went away) or SIGXFSZ ends it, then dies of
// the signal as it would have. A signal ignored from the start stays ignored.
void installCleanupOnSignals();

// SIGINT and SIGTERM are held while one lives and delivered when it ends.
class SignalHold {
public:
    SignalHold();
    ~SignalHold();
    SignalHold(const SignalHold &) = delete;
    SignalHold &operator=(const SignalHold &) = delete;

private:
    bool held_ = false;
};

} // namespace hostio

#endif
