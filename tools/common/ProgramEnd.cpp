#include "ProgramEnd.h"

#include "HostFiles.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace hostio {

std::string currentException()
{
    try {
        throw;
    } catch (const std::bad_alloc &) {
        return "out of memory";
    } catch (const std::exception &e) {
        return std::string("internal error: ") + e.what();
    } catch (...) {
        return "internal error";
    }
}

namespace {

// Standard output as the program writes it (printf, the console echo): a
// stream over descriptor 1 that keeps the reason of its first failed write,
// which the C library's own stream forgets once it has dropped the data.
int g_outErr = 0;

ssize_t writeOut(void *, const char *buf, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(STDOUT_FILENO, buf + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (!g_outErr)
                g_outErr = n < 0 ? errno : EIO;
            return -1;
        }
        done += size_t(n);
    }
    return ssize_t(size);
}

// Flushes f: 0 when all was written, else the reason (-1 when it is not known).
int flushed(std::FILE *f)
{
    errno = 0;
    if (std::fflush(f) != 0)
        return errno ? errno : -1;
    return std::ferror(f) ? -1 : 0;
}

// Closes f after flushed(): 0, or the reason. A descriptor that was closed
// before the program started (EBADF) is no failure when nothing was written.
int closed(std::FILE *f)
{
    errno = 0;
    return std::fclose(f) != 0 && errno != EBADF ? (errno ? errno : -1) : 0;
}

// SIGPIPE: a reader of standard output or of another output went away (a
// pipe, a FIFO). Caught, not ignored, so that it ends no write-back midway:
// the write fails with EPIPE and is reported as an output that cannot be
// written. A handler that does nothing is reset by exec, so the programs this
// one starts get the default; one the caller ignores stays ignored.
void onBrokenPipe(int) {}

void catchBrokenPipe()
{
    if (ignoredFromStart(SIGPIPE))
        return;
    struct sigaction sa {};
    sa.sa_handler = onBrokenPipe;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPIPE, &sa, nullptr);
}

} // namespace

int runMain(const char *prog, int internal, int unwritten, const std::function<int()> &body)
{
    // A standard descriptor closed by the caller is held by /dev/null, opened
    // the other way round: a file the program opens never takes its number,
    // and writing to it fails (EBADF) as writing to a closed one does.
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF)
            open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    catchBrokenPipe();
    // The C library's stream stays for what the C++ streams write (--help).
    std::FILE *own = stdout;
    std::FILE *out = fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, writeOut, nullptr, nullptr});
    if (out) {
        std::setvbuf(out, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
        stdout = out;
    }
    int status;
    try {
        status = body();
    } catch (...) {
        std::fprintf(stderr, "%s: %s\n", prog, currentException().c_str());
        status = internal;
    }
    int why = flushed(own);
    if (out) {
        int e = flushed(out);
        why = why ? why : e ? (g_outErr ? g_outErr : e) : 0;
        std::fclose(out);
        stdout = own;
    }
    int e = closed(own);
    why = why ? why : e;
    if (why) {
        std::string line = why > 0 ? ioError("standard output", "cannot be written", why)
                                   : std::string("standard output: cannot be written");
        std::fprintf(stderr, "%s: %s\n", prog, line.c_str());
        status = unwritten;
    }
    if (flushed(stderr) || closed(stderr))
        status = unwritten;
    return status;
}

} // namespace hostio
