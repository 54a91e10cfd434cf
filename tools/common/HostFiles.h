// Files as the host programs treat them, the way cp, install and rsync do:
//   - an output that names an input, or another output, is refused before
//     anything is opened (same device and inode when the file exists, so
//     symlinks and hard links count; else the same resolved path);
//   - an output reached through symlinks is the file they lead to, whether
//     it exists yet or not: that file is what a run makes, replaces or
//     removes, and the links stay as they are;
//   - a regular-file output is made as a new file in its folder (unnamed
//     where the file system allows, else under a temporary name) and put in
//     place only when complete; character devices and FIFOs are written
//     straight; a directory is refused;
//   - every read, write, flush and close is checked, and an error names the
//     file the user gave with the system's reason: "FILE: what (reason)";
//     a name holding a control character is shown quoted (printableName).
// Temporary names are removed when a signal ends the program
// (installCleanupOnSignals), and those a killed program left are removed by
// the next one that makes the same output. SIGINT and SIGTERM can be held
// while a write must not be cut short (SignalHold).
#ifndef TOOLS_COMMON_HOSTFILES_H
#define TOOLS_COMMON_HOSTFILES_H

#include <cstddef>
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

namespace hostio {

// A file name as a message shows it: as given, unless it holds a control
// character (a newline, a tab, ESC, DEL, ...), which would break the line or
// hide what the name is. Such a name is quoted as ls and coreutils quote it
// (their shell-escape style), so that a shell reads it back as the same name:
// 'a'$'\n''b', 'it'\''s'$'\t''x', ''$'\033''x'.
std::string printableName(const std::string &path);

// "PATH: what (strerror(errnum))", PATH as printableName shows it.
std::string ioError(const std::string &path, const char *what, int errnum);

// A file of the command line and the option (or argument) that named it.
struct Named {
    std::string option;   // "--record", "MANIFEST"
    std::string path;     // as the user gave it; empty: not given
};

// Every output against every input and every other output. Character devices
// (/dev/null) may be named more than once. Empty when no two clash, else the
// one line that names both (as printableName shows them).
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

// Where an output named path lands: symlinks followed to the name they lead
// to, which need not exist yet (as cp writes through a link). Empty with the
// message in err on a loop of links; messages name shown (else path).
std::string landingPath(const std::string &path, std::string &err, const std::string &shown = "");

// A file made for a name and put there only when complete: an unnamed file in
// the name's folder (O_TMPFILE) where the file system has them, else a new
// file ".NAME.XXXXXX" beside it (NAME cut short when the name is too long to
// take the suffix). Either is locked (flock) while this process holds it, so
// that the next program making the same name tells a temporary that a killed
// one left from a live one's, and removes it.
class NewFile {
public:
    NewFile() = default;
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;
    ~NewFile() { discard(); }

    // Makes the file for target (a landing path), open for reading and
    // writing, with a new file's mode. Messages name shown (else target).
    bool create(const std::string &target, std::string &err, const std::string &shown = "");
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Closes the file (reporting what close reports) and puts it at target:
    // replace: over a file there; else failing with EEXIST when the name is
    // taken. Without it, or after a failure, nothing of it is left.
    bool place(bool replace, std::string &err);
    void discard();

private:
    std::string target_, shown_, temp_;   // temp_: the temporary name, if it has one
    int fd_ = -1;
};

// refuse: every folder's file system is taken to refuse unnamed files, so
// that the tests reach the temporary names; false restores the default.
void refuseUnnamedFilesForTests(bool refuse);

// An output file. open() refuses a directory, writes a character device, a
// FIFO or a descriptor of this process (/dev/stdout, /proc/self/fd/N) straight
// and anything else as a NewFile for its landing path, which commit() puts in
// place; without a commit nothing of it is left.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    ~OutputFile() { discard(); }

    bool open(const std::string &path, std::string &err);
    bool isOpen() const { return fd() >= 0; }
    const std::string &path() const { return path_; }
    int fd() const { return new_.isOpen() ? new_.fd() : fd_; }
    bool write(const void *data, size_t size, std::string &err);
    bool commit(std::string &err);
    void discard();
    // Discards this run's file and removes the file it would have replaced,
    // so that none of an earlier run passes for this one's. True when one was
    // removed. Files written straight stay.
    bool removeOld();
    // Whether it is made as a new file (not written straight).
    bool replaces() const { return !target_.empty(); }

private:
    std::string path_, target_;
    NewFile new_;
    int fd_ = -1;                         // written straight
    bool failed_ = false, placed_ = false;
};

// Whether sig is ignored as the program found it (nohup, trap '' INT, a
// background job of a non-interactive shell): such a signal stays ignored.
bool ignoredFromStart(int sig);

// Removes the temporary files of this process when SIGINT, SIGTERM, SIGHUP
// or SIGXFSZ ends it, then dies of the signal as it would have. A signal
// ignored from the start stays ignored. (SIGPIPE ends no host program: see
// runMain.)
void installCleanupOnSignals();

// SIGINT and SIGTERM are held while one lives and delivered when it ends;
// one that the program ignores from the start is not held.
class SignalHold {
public:
    SignalHold();
    ~SignalHold();
    SignalHold(const SignalHold &) = delete;
    SignalHold &operator=(const SignalHold &) = delete;
    // Should a held signal be waiting when the hold ends, "PROG: stopped by
    // SIGTERM; LEFT" goes to standard error before the signal is delivered.
    void sayOnSignal(const std::string &prog, const std::string &left);

private:
    sigset_t held_;
    std::string prog_, left_;
};

} // namespace hostio

#endif
