#include "RunnerProcess.h"

#include "HostBytes.h"
#include "HostFiles.h"
#include "ZelvTypes.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace campaign {

namespace {

using hostio::le32;

// Starts argv in a process group of its own, standard input and output on
// /dev/null, standard error on a pipe whose reading end goes to errFd: false
// with r saying why when it cannot be started.
bool startRunner(const std::vector<std::string> &argv, pid_t &pid, int &errFd, RunEnd &r)
{
    std::vector<char *> cargv;
    for (const std::string &a : argv)
        cargv.push_back(const_cast<char *>(a.c_str()));
    cargv.push_back(nullptr);

    int errPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        r.kind = RunEnd::NotStarted;
        r.text = hostio::ioError(argv[0], "cannot be run: no pipe for its standard error", errno);
        return false;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
    // A process group of its own: a ^C at the terminal stops the campaign,
    // which lets the runs in progress end, instead of killing them.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    int rc = posix_spawn(&pid, cargv[0], &fa, &attr, cargv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    close(errPipe[1]);
    if (rc != 0) {
        close(errPipe[0]);
        r.kind = RunEnd::NotStarted;
        r.text = hostio::ioError(argv[0], "cannot be run", rc);
        return false;
    }
    errFd = errPipe[0];
    return true;
}

// What a runner writes to standard error, read while it runs (a full pipe
// would hold it up). A process the runner left behind may keep the pipe
// open: once the runner has ended, only what is there is read.
class ErrReader {
public:
    explicit ErrReader(int fd) : fd_(fd) {}
    ~ErrReader() { close(fd_); }
    // Reads what comes within waitMs milliseconds (or sleeps that long once
    // the pipe is closed), then what is there.
    void read(int waitMs)
    {
        if (!open_) {
            if (waitMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
            return;
        }
        pollfd pfd{fd_, POLLIN, 0};
        while (poll(&pfd, 1, waitMs) > 0) {
            char buf[4096];
            ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) {
                open_ = n < 0 && errno == EINTR;
                return;
            }
            text_.append(buf, (size_t)n);
            waitMs = 0;
        }
    }
    const std::string &text() const { return text_; }

private:
    int fd_;
    bool open_ = true;
    std::string text_;
};

// Waits for the runner, reading its standard error, and kills it and its
// process group once it has run for timeout seconds (hung then set): false
// with r saying why when it cannot be waited for.
bool waitForRunner(pid_t pid, double timeout, ErrReader &err, int &status, bool &hung, RunEnd &r)
{
    auto start = std::chrono::steady_clock::now();
    hung = false;
    for (;;) {
        pid_t w = waitpid(pid, &status, WNOHANG);
        if (w == pid)
            break;
        if (w < 0 && errno != EINTR) {
            r.kind = RunEnd::NotStarted;
            r.text = std::string("waitpid: ") + std::strerror(errno);
            return false;
        }
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!hung && elapsed > timeout) {
            // The whole process group: nothing the runner started outlives it.
            kill(-pid, SIGKILL);
            hung = true;
        }
        err.read(hung ? 1 : 10);
    }
    err.read(0);
    return true;
}

// How a runner that was waited for ended, by its wait status and what it
// said on standard error.
RunEnd classifyEnd(const std::string &runner, int status, bool hung, double timeout, const std::string &err)
{
    RunEnd r;
    if (hung) {
        r.kind = RunEnd::Hung;
        r.text = "still running after " + std::to_string((int)timeout) + " s, killed";
        return r;
    }
    if (!WIFEXITED(status)) {
        r.kind = RunEnd::Other;
        r.exitStatus = -1;
        r.text = "runner died with signal " + std::to_string(WTERMSIG(status));
        return r;
    }
    r.exitStatus = WEXITSTATUS(status);
    const std::string tag = "fwprog-host: run ended: ";
    size_t at = err.find(tag);
    if (at != std::string::npos) {
        size_t eol = err.find('\n', at);
        r.text = err.substr(at + tag.size(), eol == std::string::npos ? std::string::npos : eol - at - tag.size());
    }
    if (r.exitStatus == 4 || r.exitStatus == 127) {
        // The runner's files could not be written, or what it runs could not
        // be started; its last line says which.
        r.kind = RunEnd::Environment;
        size_t last = err.find_last_of('\n', err.size() >= 2 ? err.size() - 2 : 0);
        r.text = err.empty() ? hostio::printableName(runner) + ": exit status " + std::to_string(r.exitStatus) + ", nothing said"
                             : err.substr(last == std::string::npos ? 0 : last + 1);
        while (!r.text.empty() && r.text.back() == '\n')
            r.text.pop_back();
    } else if (r.exitStatus == 2) {
        r.kind = RunEnd::BadInput;
        size_t eol = err.find('\n');
        r.text = err.substr(0, eol);
    } else if (r.text.rfind("jump to address 0", 0) == 0) {
        r.kind = RunEnd::Jump;
    } else if (r.text.rfind("power cut", 0) == 0) {
        r.kind = RunEnd::PowerCut;
    } else {
        r.kind = RunEnd::Other;
        if (r.text.empty())
            r.text = "no end reported (exit status " + std::to_string(r.exitStatus) + ")";
    }
    return r;
}

} // namespace

bool readFile(const std::string &path, std::string &out)
{
    std::string err;
    if (hostio::readFile(path, out, err))
        return true;
    out.clear();
    return false;
}

RunEnd spawnAndWait(const std::vector<std::string> &argv, double timeout)
{
    RunEnd r;
    pid_t pid = -1;
    int errFd = -1;
    if (!startRunner(argv, pid, errFd, r))
        return r;
    ErrReader err(errFd);
    int status = 0;
    bool hung = false;
    if (!waitForRunner(pid, timeout, err, status, hung, r))
        return r;
    return classifyEnd(argv[0], status, hung, timeout, err.text());
}

std::vector<std::string> runnerCommand(const Setup &setup, const std::string &base,
                                       const std::vector<std::string> &faults)
{
    std::vector<std::string> a = {setup.fwprogHost, "--payload", setup.payload, "--nand", base + ".nand",
                                  "--record", base + ".rec", "--transcript", base + ".log", "--stats-json",
                                  base + ".json", "--quiet"};
    a.insert(a.end(), faults.begin(), faults.end());
    return a;
}

void removeRunFiles(const std::string &base)
{
    for (const char *ext : {".nand", ".rec", ".log", ".json"})
        std::remove((base + ext).c_str());
}

const char *recordProblem(const std::string &rec)
{
    if (rec.size() != sizeof(ZELV_FWPROG_RESULT_s))
        return "no 68-byte result record written";
    if (le32(reinterpret_cast<const uint8_t *>(rec.data()) + offsetof(ZELV_FWPROG_RESULT_s, Magic)) !=
        ZELV_FWPROG_RESULT_MAGIC)
        return "result record magic wrong";
    return nullptr;
}

} // namespace campaign
