#include "HostFiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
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

void forgetTemp(const std::string &tempPath)
{
    for (int i = 0; i < kTempSlots; ++i)
        if (g_tempUsed[i] && tempPath == g_temps[i])
            g_tempUsed[i] = 0;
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
    std::string err, land = landingPath(path, err);
    if (land.empty())
        land = path;
    std::string dir = realPath(dirOf(land));
    id.resolved = dir.empty() ? land : (dir == "/" ? "" : dir) + "/" + baseOf(land);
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

bool g_refuseUnnamed = false;

// The start of the temporary names of a file named base in dir: ".base.",
// base cut short where the six characters behind would make the name longer
// than the folder allows.
std::string tempPrefix(const std::string &dir, const std::string &base)
{
    long max = pathconf(dir.c_str(), _PC_NAME_MAX);
    size_t room = max > 8 ? size_t(max) - 8 : 247;
    return "." + base.substr(0, room) + ".";
}

bool isTempName(const char *name, const std::string &prefix)
{
    size_t n = std::strlen(name);
    if (n != prefix.size() + 6 || prefix.compare(0, prefix.size(), name, prefix.size()) != 0)
        return false;
    for (size_t i = prefix.size(); i < n; ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// Removes the temporary files of that prefix in dir that no live program
// holds locked: what a program killed while making the same name left.
void removeAbandoned(const std::string &dir, const std::string &prefix)
{
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return;
    DIR *d = fdopendir(dfd);
    if (!d) {
        ::close(dfd);
        return;
    }
    while (struct dirent *e = readdir(d)) {
        struct stat named {};
        if (!isTempName(e->d_name, prefix) || fstatat(dfd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(named.st_mode))
            continue;
        int fd = openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Still the same file once locked: not one a live program just named.
        struct stat held {};
        if (fstat(fd, &held) == 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(dfd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino)
            unlinkat(dfd, e->d_name, 0);
        ::close(fd);
    }
    closedir(d);
}

// Renames a finished temporary file to path. noReplace: fail (EEXIST) when
// path exists. errno says why it failed.
bool renameInto(const std::string &tempPath, const std::string &path, bool noReplace)
{
    int rc = noReplace ? renameat2(AT_FDCWD, tempPath.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE)
                       : std::rename(tempPath.c_str(), path.c_str());
    if (rc != 0 && noReplace && errno == EINVAL) {
        // A file system without the flag: a hard link fails on an existing name too.
        rc = link(tempPath.c_str(), path.c_str());
        if (rc == 0)
            unlink(tempPath.c_str());
    }
    if (rc != 0)
        return false;
    forgetTemp(tempPath);
    return true;
}

// Gives the unnamed file open as fd the name path; fails (EEXIST) when path
// exists.
int linkUnnamed(int fd, const std::string &path)
{
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    int rc = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
    if (rc != 0 && errno == ENOENT && access("/proc/self/fd", F_OK) != 0)
        rc = linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);   // no /proc: the privileged way
    return rc;
}

// Links the unnamed file open as fd under a new temporary name beside path,
// remembered for the signal clean-up; the name in name.
bool linkUnnamedFresh(int fd, const std::string &path, std::string &name)
{
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::string dir = dirOf(path);
    const std::string start = (dir == "/" ? "" : dir) + "/" + tempPrefix(dir, baseOf(path));
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char r[6];
        if (getrandom(r, sizeof r, 0) != ssize_t(sizeof r))
            return false;
        name = start;
        for (unsigned char c : r)
            name += kChars[c % 62];
        rememberTemp(name);
        if (linkUnnamed(fd, name) == 0)
            return true;
        int e = errno;
        forgetTemp(name);
        if (e != EEXIST) {
            errno = e;
            return false;
        }
    }
    errno = EEXIST;
    return false;
}

} // namespace

bool ignoredFromStart(int sig)
{
    struct sigaction old {};
    return sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

std::string printableName(const std::string &path)
{
    auto isControl = [](char c) { return (unsigned char)c < 0x20 || c == 0x7F; };
    if (std::none_of(path.begin(), path.end(), isControl))
        return path;
    // Between single quotes, each run of control characters in $'...' with
    // C escapes (\n, \t, ..., else octal: \033), a single quote as '\''.
    std::string q = "'";
    bool inEscapes = false;
    for (char c : path) {
        if (isControl(c)) {
            if (!inEscapes)
                q += "'$'";
            inEscapes = true;
            static const char kLetters[] = "abtnvfr";   // \a (7) to \r (13)
            if (c >= 7 && c <= 13) {
                q += '\\';
                q += kLetters[c - 7];
            } else {
                char oct[8];
                std::snprintf(oct, sizeof oct, "\\%03o", unsigned((unsigned char)c));
                q += oct;
            }
            continue;
        }
        // Out of $'...' or '...' alike: a quote ends either.
        if (c == '\'')
            q += "'\\''";
        else
            q += std::string(inEscapes ? "''" : "") + c;
        inEscapes = false;
    }
    return q + "'";
}

std::string ioError(const std::string &path, const char *what, int errnum)
{
    return printableName(path) + ": " + what + " (" + std::strerror(errnum) + ")";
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
        return o.option + " " + printableName(o.path) + " names the same file as the " + kind + " " + other.option +
               " " + printableName(other.path);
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

std::string landingPath(const std::string &path, std::string &err, const std::string &shown)
{
    std::string cur = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (lstat(cur.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return cur;
        char buf[PATH_MAX];
        ssize_t n = readlink(cur.c_str(), buf, sizeof buf);
        if (n <= 0 || size_t(n) >= sizeof buf) {
            err = ioError(shown.empty() ? path : shown, "cannot be written", n < 0 ? errno : ENAMETOOLONG);
            return "";
        }
        std::string link(buf, size_t(n));
        cur = link[0] == '/' || cur.find('/') == std::string::npos ? link : dirOf(cur) + "/" + link;
    }
    err = ioError(shown.empty() ? path : shown, "cannot be written", ELOOP);
    return "";
}

void refuseUnnamedFilesForTests(bool refuse) { g_refuseUnnamed = refuse; }

bool NewFile::create(const std::string &target, std::string &err, const std::string &shown)
{
    discard();
    target_ = target;
    shown_ = shown.empty() ? target : shown;
    const std::string dir = dirOf(target), prefix = tempPrefix(dir, baseOf(target));
    removeAbandoned(dir, prefix);
    int unnamedErr = 0, namedErr = 0;
    if (!g_refuseUnnamed) {
        fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        unnamedErr = fd_ < 0 ? errno : 0;
    }
    // EISDIR: a kernel without unnamed files.
    bool refused = g_refuseUnnamed || unnamedErr == EOPNOTSUPP || unnamedErr == EISDIR || unnamedErr == EINVAL;
    for (int attempt = 0; fd_ < 0 && refused && attempt < 100; ++attempt) {
        std::string templ = (dir == "/" ? "" : dir) + "/" + prefix + "XXXXXX";
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back(0);
        fd_ = mkostemp(buf.data(), O_CLOEXEC);
        if (fd_ < 0) {
            namedErr = errno;
            break;
        }
        temp_ = buf.data();
        rememberTemp(temp_);
        // Locked before another program could take it for abandoned; had one
        // already removed it, the name is no longer this file's.
        struct stat mine {}, named {};
        if (flock(fd_, LOCK_EX) == 0 && fstat(fd_, &mine) == 0 && lstat(temp_.c_str(), &named) == 0 &&
            mine.st_dev == named.st_dev && mine.st_ino == named.st_ino)
            break;
        forgetTemp(temp_);
        temp_.clear();
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ < 0) {
        // The reason of the last attempt, unless it is "no such file" in a
        // folder that exists (one that takes no new files, as /proc); and
        // better than either, the file's own refusal to be written.
        int why = namedErr != 0 && !(namedErr == ENOENT && unnamedErr != 0 && unnamedErr != ENOENT) ? namedErr
                                                                                                  : unnamedErr;
        int own = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (own < 0 && errno != ENOENT)
            why = errno;
        if (own >= 0)
            ::close(own);
        err = ioError(shown_, "cannot be written", why != 0 ? why : EEXIST);
        return false;
    }
    if (temp_.empty()) {
        flock(fd_, LOCK_EX);
        return true;
    }
    // A new file's mode, as open() would give it (mkstemp's is 0600).
    mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd_, 0666 & ~mask) != 0) {
        err = ioError(shown_, "cannot be written", errno);
        discard();
        return false;
    }
    return true;
}

bool NewFile::place(bool replace, std::string &err)
{
    auto failed = [&](int errnum) {
        err = ioError(shown_, "cannot be written", errnum);
        discard();
        errno = errnum;
        return false;
    };
    if (fd_ < 0)
        return failed(EBADF);
    // A second descriptor holds the lock while the file gets its name; the
    // close of the first reports what the file system has to say.
    int keep = fcntl(fd_, F_DUPFD_CLOEXEC, 3);
    if (keep < 0)
        return failed(errno);
    int rc = ::close(fd_);
    fd_ = keep;
    if (rc != 0)
        return failed(errno);
    if (!temp_.empty()) {
        if (!renameInto(temp_, target_, !replace))
            return failed(errno);
        temp_.clear();
    } else if (linkUnnamed(fd_, target_) != 0) {
        if (errno != EEXIST || !replace)
            return failed(errno);
        // Over an existing file: linked under a new name, renamed over it.
        std::string name;
        if (!linkUnnamedFresh(fd_, target_, name))
            return failed(errno);
        if (std::rename(name.c_str(), target_.c_str()) != 0) {
            int e = errno;
            unlink(name.c_str());
            forgetTemp(name);
            return failed(e);
        }
        forgetTemp(name);
    }
    ::close(fd_);
    fd_ = -1;
    return true;
}

void NewFile::discard()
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

bool OutputFile::open(const std::string &path, std::string &err)
{
    discard();
    path_ = path;
    target_.clear();
    failed_ = placed_ = false;
    int own = ownDescriptor(path);
    if (own >= 0) {
        fd_ = fcntl(own, F_DUPFD_CLOEXEC, 3);
        if (fd_ < 0) {
            err = ioError(path, "cannot be written", errno);
            return false;
        }
        return true;
    }
    std::string land = landingPath(path, err);
    if (land.empty())
        return false;
    struct stat st {};
    mode_t mode = 0;
    if (stat(land.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            err = ioError(path, "cannot be written", EISDIR);
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            fd_ = ::open(land.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (fd_ < 0) {
                err = ioError(path, "cannot be written", errno);
                return false;
            }
            return true;
        }
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        err = ioError(path, "cannot be written", errno);
        return false;
    }
    if (!new_.create(land, err, path))
        return false;
    target_ = land;
    if (mode != 0 && fchmod(new_.fd(), mode) != 0) {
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
        ssize_t n = ::write(fd(), p, size);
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
    if (!isOpen() || failed_) {
        err = ioError(path_, "cannot be written", EBADF);
        discard();
        return false;
    }
    if (new_.isOpen()) {
        placed_ = new_.place(true, err);
        return placed_;
    }
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        err = ioError(path_, "cannot be written", errno);
        return false;
    }
    return true;
}

void OutputFile::discard()
{
    new_.discard();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool OutputFile::removeOld()
{
    discard();
    struct stat st {};
    if (target_.empty() || placed_ || lstat(target_.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return unlink(target_.c_str()) == 0;
}

void installCleanupOnSignals()
{
    struct sigaction sa {};
    sa.sa_handler = onFatalSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ})
        if (!ignoredFromStart(sig))
            sigaction(sig, &sa, nullptr);
}

SignalHold::SignalHold()
{
    // An ignored signal is not held: held, it would wait as pending, be
    // taken for one that stops the program, and then be dropped.
    sigemptyset(&held_);
    for (int sig : {SIGINT, SIGTERM})
        if (!ignoredFromStart(sig))
            sigaddset(&held_, sig);
    if (sigprocmask(SIG_BLOCK, &held_, nullptr) != 0)
        sigemptyset(&held_);
}

SignalHold::~SignalHold()
{
    sigset_t waiting;
    if (!prog_.empty() && sigpending(&waiting) == 0) {
        auto came = [&](int sig) { return sigismember(&held_, sig) == 1 && sigismember(&waiting, sig) == 1; };
        const char *name = came(SIGTERM) ? "SIGTERM" : came(SIGINT) ? "SIGINT" : nullptr;
        if (name) {
            std::fflush(stdout);
            std::fprintf(stderr, "%s: stopped by %s; %s\n", prog_.c_str(), name, left_.c_str());
            std::fflush(stderr);
        }
    }
    sigprocmask(SIG_UNBLOCK, &held_, nullptr);
}

void SignalHold::sayOnSignal(const std::string &prog, const std::string &left)
{
    prog_ = prog;
    left_ = left;
}

} // namespace hostio
