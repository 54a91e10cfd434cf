#include "HostFiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hostio {

namespace {

std::string dirOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string realPath(const std::string &path)
{
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// The temporary files of this process, for the signal handler: fixed slots,
// so that the handler reads nothing that is being reallocated.
constexpr int kTempSlots = 16;
char g_temps[kTempSlots][PATH_MAX];
volatile std::sig_atomic_t g_tempUsed[kTempSlots];

void rememberTemp(const std::string &path)
{
    if (path.size() >= PATH_MAX)
        return;
    for (int i = 0; i < kTempSlots; ++i)
        if (!g_tempUsed[i]) {
            std::memcpy(g_temps[i], path.c_str(), path.size() + 1);
            g_tempUsed[i] = 1;
            return;
        }
}

void onFatalSignal(int sig)
{
    for (int i = 0; i < kTempSlots; ++i)
        if (g_tempUsed[i])
            unlink(g_temps[i]);
    std::signal(sig, SIG_DFL);
    raise(sig);
}

// The descriptor of this process that a path reaches through /dev/stdout,
// /dev/fd/N or /proc/self/fd/N (following symlinks), or -1.
int ownDescriptor(const std::string &path)
{
    std::string cur = path;
    const std::string self = "/proc/" + std::to_string(getpid()) + "/fd/";
    for (int hop = 0; hop < 40; ++hop) {
        if (cur == "/dev/stdin")
            return 0;
        if (cur == "/dev/stdout")
            return 1;
        if (cur == "/dev/stderr")
            return 2;
        for (const std::string &pre : {std::string("/dev/fd/"), std::string("/proc/self/fd/"), self})
            if (cur.compare(0, pre.size(), pre) == 0 && cur.size() > pre.size() &&
                cur.find_first_not_of("0123456789", pre.size()) == std::string::npos)
                return std::atoi(cur.c_str() + pre.size());
        char buf[PATH_MAX];
        ssize_t n = readlink(cur.c_str(), buf, sizeof buf - 1);
        if (n <= 0)
            return -1;
        std::string link(buf, size_t(n));
        cur = link[0] == '/' ? link : dirOf(cur) + "/" + link;
    }
    return -1;
}

// Reads fd to its end into out (a std::string or a byte vector), in place:
// one buffer of the file's size when it has one.
template <class Buffer>
bool readInto(int fd, const std::string &path, Buffer &out, std::string &err, uint64_t maxBytes)
{
    out.clear();
    struct stat st {};
    uint64_t limit = maxBytes == UINT64_MAX ? UINT64_MAX : maxBytes + 1;
    uint64_t expect = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
    size_t used = 0;
    out.resize(size_t(std::min<uint64_t>(std::min<uint64_t>(expect, limit) + 1, SIZE_MAX / 2)));
    for (;;) {
        if (used == out.size()) {
            if (used >= limit)
                break;
            out.resize(size_t(std::min<uint64_t>(limit, uint64_t(used) * 2 + 65536)));
        }
        ssize_t n = ::read(fd, &out[used], out.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            err = ioError(path, "cannot be read", errno);
            out.clear();
            return false;
        }
        if (n == 0)
            break;
        used += size_t(n);
    }
    out.resize(used);
    return true;
}

template <class Buffer>
bool readPath(const std::string &path, Buffer &out, std::string &err, uint64_t maxBytes)
{
    int fd = openForReading(path, err);
    if (fd < 0)
        return false;
    bool ok = readInto(fd, path, out, err, maxBytes);
    ::close(fd);
    return ok;
}

// What a path names: the file's device and inode when it exists, else the
// path resolved through its folder.
struct FileId {
    bool exists = false;
    bool charDevice = false;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string resolved;
};

FileId identify(const std::string &path)
{
    FileId id;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.charDevice = S_ISCHR(st.st_mode);
        id.dev = st.st_dev;
        id.ino = st.st_ino;
        id.resolved = realPath(path);
        return id;
    }
    std::string dir = realPath(dirOf(path));
    id.resolved = dir.empty() ? path : (dir == "/" ? "" : dir) + "/" + baseOf(path);
    return id;
}

bool sameFile(const FileId &a, const FileId &b)
{
    if (a.exists != b.exists)
        return false;
    if (a.exists)
        return a.dev == b.dev && a.ino == b.ino;
    return a.resolved == b.resolved;
}

} // namespace

std::string ioError(const std::string &path, const char *what, int errnum)
{
    return path + ": " + what + " (" + std::strerror(errnum) + ")";
}

int openForReading(const std::string &path, std::string &err)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        err = ioError(path, "cannot be read", errno);
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        err = ioError(path, "cannot be read", S_ISDIR(st.st_mode) ? EISDIR : errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool readFd(int fd, const std::string &path, std::string &out, std::string &err, uint64_t maxBytes)
{
    return readInto(fd, path, out, err, maxBytes);
}

bool readFd(int fd, const std::string &path, std::vector<uint8_t> &out, std::string &err, uint64_t maxBytes)
{
    return readInto(fd, path, out, err, maxBytes);
}

std::string checkClashes(const std::vector<Named> &inputs, const std::vector<Named> &outputs)
{
    std::vector<FileId> in, out;
    for (const Named &n : inputs)
        in.push_back(n.path.empty() ? FileId{} : identify(n.path));
    for (const Named &n : outputs)
        out.push_back(n.path.empty() ? FileId{} : identify(n.path));
    auto line = [](const Named &o, const Named &other, const char *kind) {
        return o.option + " " + o.path + " names the same file as the " + kind + " " + other.option + " " + other.path;
    };
    for (size_t o = 0; o < outputs.size(); ++o) {
        if (outputs[o].path.empty())
            continue;
        for (size_t i = 0; i < inputs.size(); ++i)
            if (!inputs[i].path.empty() && !(out[o].charDevice && in[i].charDevice) && sameFile(out[o], in[i]))
                return line(outputs[o], inputs[i], "input");
        for (size_t p = 0; p < o; ++p)
            if (!outputs[p].path.empty() && !(out[o].charDevice && out[p].charDevice) && sameFile(out[o], out[p]))
                return line(outputs[o], outputs[p], "output");
    }
    return "";
}

bool readFile(const std::string &path, std::string &out, std::string &err, uint64_t maxBytes)
{
    return readPath(path, out, err, maxBytes);
}

bool readFile(const std::string &path, std::vector<uint8_t> &out, std::string &err, uint64_t maxBytes)
{
    return readPath(path, out, err, maxBytes);
}

int createTemp(const std::string &path, std::string &tempPath, std::string &err, const std::string &shown)
{
    std::string dir = dirOf(path);
    std::string templ = (dir == "/" ? "" : dir) + "/." + baseOf(path) + ".XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back(0);
    int fd = mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0) {
        err = ioError(shown.empty() ? path : shown, "cannot be written", errno);
        return -1;
    }
    tempPath = buf.data();
    rememberTemp(tempPath);
    // A new file's mode, as open() would give it (mkstemp's is 0600).
    mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0666 & ~mask) != 0) {
        err = ioError(shown.empty() ? path : shown, "cannot be written", errno);
        ::close(fd);
        unlink(tempPath.c_str());
        forgetTemp(tempPath);
        return -1;
    }
    return fd;
}

void forgetTemp(const std::string &tempPath)
{
    for (int i = 0; i < kTempSlots; ++i)
        if (g_tempUsed[i] && tempPath == g_temps[i])
            g_tempUsed[i] = 0;
}

bool renameInto(const std::string &tempPath, const std::string &path, bool noReplace, std::string &err,
                const std::string &shown)
{
    int rc = noReplace ? renameat2(AT_FDCWD, tempPath.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE)
                       : std::rename(tempPath.c_str(), path.c_str());
    if (rc != 0 && noReplace && errno == EINVAL) {
        // A file system without the flag: a hard link fails on an existing name too.
        rc = link(tempPath.c_str(), path.c_str());
        if (rc == 0)
            unlink(tempPath.c_str());
    }
    if (rc != 0) {
        err = ioError(shown.empty() ? path : shown, "cannot be written", errno);
        return false;
    }
    forgetTemp(tempPath);
    return true;
}

bool OutputFile::open(const std::string &path, std::string &err)
{
    discard();
    path_ = path;
    failed_ = false;
    int own = ownDescriptor(path);
    if (own >= 0) {
        fd_ = fcntl(own, F_DUPFD_CLOEXEC, 3);
        if (fd_ < 0) {
            err = ioError(path, "cannot be written", errno);
            return false;
        }
        return true;
    }
    struct stat st {};
    mode_t mode = 0;
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            err = ioError(path, "cannot be written", EISDIR);
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (fd_ < 0) {
                err = ioError(path, "cannot be written", errno);
                return false;
            }
            return true;
        }
        // Through a symlink: the file it leads to is replaced.
        target_ = realPath(path);
        if (target_.empty())
            target_ = path;
        mode = st.st_mode & 07777;
    } else if (errno == ENOENT) {
        target_ = path;
    } else {
        err = ioError(path, "cannot be written", errno);
        return false;
    }
    fd_ = createTemp(target_, temp_, err, path);
    if (fd_ < 0)
        return false;
    if (mode != 0 && fchmod(fd_, mode) != 0) {
        err = ioError(path, "cannot be written", errno);
        discard();
        return false;
    }
    return true;
}

bool OutputFile::write(const void *data, size_t size, std::string &err)
{
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        ssize_t n = ::write(fd_, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failed_ = true;
            err = ioError(path_, "cannot be written", n < 0 ? errno : ENOSPC);
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool OutputFile::commit(std::string &err)
{
    if (fd_ < 0 || failed_) {
        err = ioError(path_, "cannot be written", EBADF);
        discard();
        return false;
    }
    bool regular = !temp_.empty();
    if (regular && fsync(fd_) != 0) {
        err = ioError(path_, "cannot be written", errno);
        discard();
        return false;
    }
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        err = ioError(path_, "cannot be written", errno);
        discard();
        return false;
    }
    if (regular && !renameInto(temp_, target_, false, err, path_)) {
        discard();
        return false;
    }
    temp_.clear();
    return true;
}

void OutputFile::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        forgetTemp(temp_);
        temp_.clear();
    }
}

void installCleanupOnSignals()
{
    struct sigaction sa {};
    sa.sa_handler = onFatalSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) {
        struct sigaction old {};
        // A signal the caller's caller ignores (nohup) stays ignored.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        sigaction(sig, &sa, nullptr);
    }
}

SignalHold::SignalHold()
{
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGINT);
    sigaddset(&s, SIGTERM);
    held_ = sigprocmask(SIG_BLOCK, &s, nullptr) == 0;
}

SignalHold::~SignalHold()
{
    if (!held_)
        return;
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGINT);
    sigaddset(&s, SIGTERM);
    sigprocmask(SIG_UNBLOCK, &s, nullptr);
}

} // namespace hostio
