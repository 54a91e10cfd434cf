/*
 * Routes each 32-bit CPU access to the register block that claims its address and keeps the
 * ordered trace of those accesses. Blocks are attached first; an access then passes the stop
 * check, the address lookup and the register map before the block sees it. A read is traced after
 * the block has supplied its value, a write before the block acts on it.
 */
#include "SimBus.h"

#include "Soc.h"

#include <cerrno>
#include <cinttypes>
#include <fcntl.h>
#include <unistd.h>

namespace sim {

const Window kPeripheralWindows[5] = {
    {0xE0000000u, 0x08000000u},  // flash I/O, NAND, flash DMA, I2S, interrupt controller
    {0xE8000000u, 0x01000000u},  // UART0, GPIO, pin multiplexer, RTC/PWC
    {0xEC000000u, 0x01000000u},  // clock and reset controller
    {0xEF000000u, 0x00020000u},  // no block of this system
    {0xF0000000u, 0x00100000u},  // L2 cache controller
};

const RegSpan *RegMap::find(uint32_t offset) const
{
    if (offset & 3u)
        return nullptr;
    // The unsigned subtraction tests both ends at once. For a span of 2 words at 0x10, offset 0x14
    // gives 4 < 8 and matches, while 0x0C wraps to 0xFFFFFFFC and fails.
    for (size_t i = 0; i < count_; ++i)
        if (offset - spans_[i].offset < spans_[i].words * 4u)
            return &spans_[i];
    return nullptr;
}

std::string formatAccess(const Access &a)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c 0x%08" PRIX32 " 0x%08" PRIX32, a.write ? 'W' : 'R', a.addr, a.value);
    return buf;
}

// The result of the close is lost here, so a caller that must know about failed writes calls
// closeFile() itself first.
Trace::~Trace() { closeFile(); }

bool Trace::openFile(const std::string &path)
{
    closeFile();
    file_ = std::fopen(path.c_str(), "w");
    return file_ != nullptr;
}

bool Trace::openFd(int fd)
{
    closeFile();
    // The duplicate is numbered 3 or higher, so it never takes the place of a standard stream, and
    // the caller's fd stays open when the trace is closed.
    int own = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    file_ = own >= 0 ? fdopen(own, "w") : nullptr;
    // Without a stream nothing owns the duplicate, so it is closed by hand.
    if (!file_ && own >= 0)
        close(own);
    return file_ != nullptr;
}

bool Trace::closeFile()
{
    if (!file_)
        return true;
    // The flush comes first so that output still buffered can fail here; ferror also reports
    // earlier failed writes, which record() does not check.
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    int e = errno;
    // fclose stands on the left of && so that it runs even after a failed flush.
    ok = std::fclose(file_) == 0 && ok;
    if (!ok && errno == 0)
        errno = e ? e : EIO;
    file_ = nullptr;
    return ok;
}

void Trace::record(const Access &a)
{
    // Counts whether or not the access is kept or streamed, and clear() does not reset it.
    ++count_;
    if (keep_)
        log_.push_back(a);
    if (file_)
        std::fprintf(file_, "%s\n", formatAccess(a).c_str());
}

void Bus::attach(uint32_t base, uint32_t size, Device *dev)
{
    // Ranges are half-open, so a block ending at 0x2000 and one starting there do not overlap.
    for (const Mapping &m : maps_)
        if (base < m.base + m.size && m.base < base + size)
            soc_.modelError("block %s at 0x%08X overlaps %s", dev->name(), base, m.dev->name());
    maps_.push_back({base, size, dev});
}

Device *Bus::find(uint32_t addr, uint32_t *offset) const
{
    // Accesses come in runs on one block: try the last one first.
    if (last_ < maps_.size() && addr - maps_[last_].base < maps_[last_].size) {
        if (offset)
            *offset = addr - maps_[last_].base;
        return maps_[last_].dev;
    }
    for (size_t i = 0; i < maps_.size(); ++i) {
        const Mapping &m = maps_[i];
        if (addr - m.base < m.size) {
            // The index stays valid because maps_ only grows.
            last_ = i;
            if (offset)
                *offset = addr - m.base;
            return m.dev;
        }
    }
    return nullptr;
}

uint32_t Bus::read32(uint32_t addr)
{
    // Once the run has stopped, accesses are neither counted nor traced and reads give 0.
    if (soc_.stopped())
        return 0;
    uint32_t off = 0;
    Device *d = find(addr, &off);
    if (!d || (addr & 3u)) {
        soc_.modelError("%s read at 0x%08X", d ? "unaligned" : "no block claims the", addr);
        return 0;
    }
    soc_.countAccess();
    uint32_t v = 0;
    if (d->regs().find(off))
        v = d->read32(off);
    else
        soc_.modelError("read of %s offset 0x%03X, which holds no register (trace position %" PRIu64 ")", d->name(), off,
                        trace_.count());
    trace_.record({false, addr, v});
    return v;
}

void Bus::write32(uint32_t addr, uint32_t value)
{
    if (soc_.stopped())
        return;
    uint32_t off = 0;
    Device *d = find(addr, &off);
    if (!d || (addr & 3u)) {
        soc_.modelError("%s write of 0x%08X at 0x%08X", d ? "unaligned" : "no block claims the", value, addr);
        return;
    }
    soc_.countAccess();
    trace_.record({true, addr, value});
    const RegSpan *r = d->regs().find(off);
    if (!r)
        soc_.modelError("write of 0x%08X to %s offset 0x%03X, which holds no register (trace position %" PRIu64 ")", value,
                        d->name(), off, trace_.count());
    else if (r->readOnly)
        soc_.modelError("write of 0x%08X to the read-only register of %s at offset 0x%03X (trace position %" PRIu64 ")",
                        value, d->name(), off, trace_.count());
    else
        d->write32(off, value);
}

} // namespace sim
