/*
 * Simulates a NAND chip whose pages live in per-block buffers, optionally backed by an image file.
 * configure() sets up the storage and the fault plan; program, erase and read then reach the pages
 * through pagePtr, which loads from the file on demand and marks changed blocks dirty. writeBack
 * copies those blocks to the file, on flush() or when the storage is released. Program and erase
 * leave their outcome in status_, and their return value says whether the power held.
 */
#include "SimNand.h"

#include "Soc.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

NandChip::NandChip(Soc &soc) : soc_(soc)
{
    std::string err;
    configure(NandConfig{}, err);
}

NandChip::~NandChip()
{
    // Destroyed by an exception (out of memory midway through a run), the
    // chip holds a run that did not end: its file stays as it was.
    if (fd_ >= 0 && std::uncaught_exceptions() > 0) {
        close(fd_);
        fd_ = -1;
    }
    releaseStorage();
}

void NandChip::releaseStorage()
{
    // Must run before blocks_ and cfg_ change, since writeBack needs both. The error is dropped
    // here; flush() is the call that reports it.
    if (fd_ >= 0) {
        std::string err;
        (void)writeBack(err);
    }
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    fileFresh_ = false;
    fromFile_ = false;
    fileCut_ = false;
    blocks_.clear();
    dirty_.clear();
}

bool NandChip::writeBack(std::string &err)
{
    if (fd_ < 0)
        return true;
    const NandGeometry &g = cfg_.geometry;
    struct stat st {};
    if (fstat(fd_, &st) != 0) {
        err = cfg_.imagePath + ": cannot be written back (" + std::strerror(errno) + ")";
        return false;
    }
    // A fresh file has not reached its full size yet, so its length is not checked.
    if (fileCut_ || (!fileFresh_ && uint64_t(st.st_size) != g.imageBytes())) {
        // Shorter or longer: either way the file is no longer the chip's alone.
        std::string now = uint64_t(st.st_size) == g.imageBytes()
                              ? std::string("cut short while it ran")
                              : "now " + std::to_string(st.st_size) + " bytes, not " + std::to_string(g.imageBytes());
        err = cfg_.imagePath + ": changed size by someone else during the run (" + now + "), not written back";
        return false;
    }
    size_t blockBytes = size_t(g.pagesPerBlock) * g.pageBytes();
    std::vector<uint8_t> erased;
    for (uint32_t b = 0; b < g.blocks; ++b) {
        if (!dirty_[b] && !fileFresh_)
            continue;
        // A missing buffer here means an erased block, because a block still held only by the file
        // is not dirty.
        const uint8_t *src = blocks_[b].get();
        if (!src) {
            if (erased.empty())
                erased.assign(blockBytes, 0xFF);
            src = erased.data();
        }
        off_t at = off_t(b) * off_t(blockBytes);
        for (size_t done = 0; done < blockBytes;) {
            ssize_t n = pwrite(fd_, src + done, blockBytes - done, at + off_t(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                err = cfg_.imagePath + ": cannot be written back (" + std::strerror(n < 0 ? errno : ENOSPC) + ")";
                return false;
            }
            done += size_t(n);
        }
        dirty_[b] = false;
    }
    // From now on a block without a buffer is read from the file, which holds the whole image.
    fileFresh_ = false;
    fromFile_ = true;
    return true;
}

bool NandChip::readFile(uint8_t *dst, size_t size, uint64_t at)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = pread(fd_, dst + done, size - done, off_t(at + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The caller gets erased-looking bytes for the part not read. fileCut_ limits the stop
            // to one report and keeps writeBack from storing this filler.
            std::memset(dst + done, 0xFF, size - done);
            if (!fileCut_)
                soc_.stop(RunEnd::ModelError, cfg_.imagePath + ": cannot be read (" +
                                                  (n < 0 ? std::string(std::strerror(errno))
                                                         : "cut short by someone else during the run") + ")");
            fileCut_ = true;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool NandChip::configure(const NandConfig &cfg, std::string &err)
{
    if (!validateNandConfig(cfg, err))
        return false;
    // Validation comes first so that a refused configuration leaves the chip untouched; the old
    // image is then written back under the old cfg_.
    releaseStorage();
    cfg_ = cfg;
    const NandGeometry &g = cfg_.geometry;
    status_ = kStatusReady | kStatusNotProtected;
    counters_ = NandCounters{};
    writeOps_ = 0;
    eraseCount_.assign(g.blocks, 0);
    programCount_.assign(g.pages(), 0);
    blockProgramCount_.assign(g.blocks, 0);
    rng_.seed(cfg_.faults.seed);
    erasedPage_.assign(g.pageBytes(), 0xFF);

    blocks_.resize(g.blocks);
    dirty_.assign(g.blocks, false);
    if (!cfg_.imagePath.empty()) {
        bool fresh = false;
        if (cfg_.imageFd >= 0) {
            // Takes its own descriptor, numbered 3 or higher, so closing it leaves the caller's
            // open and the numbers of the standard streams are avoided.
            fd_ = fcntl(cfg_.imageFd, F_DUPFD_CLOEXEC, 3);
            fresh = cfg_.imageNew;
        } else {
            fd_ = open(cfg_.imagePath.c_str(), O_RDWR | O_CLOEXEC);
            if (fd_ < 0 && errno == ENOENT) {
                // O_EXCL makes the open fail if the file appeared in the meantime, instead of
                // treating its contents as fresh and overwriting them.
                fd_ = open(cfg_.imagePath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                fresh = true;
            }
        }
        if (fd_ < 0) {
            err = cfg_.imagePath + ": cannot be opened (" + std::strerror(errno) + ")";
            return false;
        }
        struct stat st {};
        if (fstat(fd_, &st) != 0 || (!fresh && static_cast<uint64_t>(st.st_size) != g.imageBytes())) {
            err = "NAND image " + cfg_.imagePath + " has " + std::to_string(st.st_size) + " bytes, not the " +
                  std::to_string(g.imageBytes()) + " of this chip";
            releaseStorage();
            return false;
        }
        // A new file is erased throughout and written whole at the first
        // write-back; an existing one is read a page or a block at a time.
        fileFresh_ = fresh;
        fromFile_ = !fresh;
    }
    // Needs fromFile_ settled, as pagePtr uses it to choose between loading the block and filling
    // it with 0xFF.
    applyFactoryMarks();
    return true;
}

void NandChip::applyFactoryMarks()
{
    const NandGeometry &g = cfg_.geometry;
    // The bad-block byte: byte 0 of the spare area of pages 0 and 1, byte 5 on small-page parts.
    uint32_t bi = g.mainBytes + (g.spareBytes == 16 ? 5 : 0);
    // With 2048 main and 64 spare bytes the mark is at byte 2048, with 512 and 16 at byte 517.
    for (uint32_t b : cfg_.faults.badBlocks)
        for (uint32_t p = 0; p < 2 && p < g.pagesPerBlock; ++p)
            pagePtr(b * g.pagesPerBlock + p, true)[bi] = 0x00;
}

// Returns a pointer into the block's buffer, or for a read of an unloaded block either readBuf_,
// valid until the next such read, or null when the page is erased. A write loads the entire block,
// because writeBack stores entire blocks.
uint8_t *NandChip::pagePtr(uint32_t page, bool forWrite)
{
    const NandGeometry &g = cfg_.geometry;
    uint32_t block = page / g.pagesPerBlock;
    std::unique_ptr<uint8_t[]> &blk = blocks_[block];
    if (!blk) {
        if (!forWrite) {
            if (!fromFile_)
                return nullptr;
            readBuf_.resize(g.pageBytes());
            readFile(readBuf_.data(), readBuf_.size(), uint64_t(page) * g.pageBytes());
            return readBuf_.data();
        }
        size_t n = size_t(g.pagesPerBlock) * g.pageBytes();
        blk.reset(new uint8_t[n]);
        if (fromFile_)
            readFile(blk.get(), n, uint64_t(block) * n);
        else
            std::memset(blk.get(), 0xFF, n);
    }
    if (forWrite)
        dirty_[block] = true;
    return blk.get() + size_t(page % g.pagesPerBlock) * g.pageBytes();
}

const uint8_t *NandChip::pageRead(uint32_t page) const
{
    const uint8_t *p = const_cast<NandChip *>(this)->pagePtr(page, false);
    return p ? p : erasedPage_.data();
}

void NandChip::reset() { status_ = kStatusReady | (status_ & kStatusNotProtected); }

bool NandChip::cutNow(const char *what, uint32_t where)
{
    int64_t n = cfg_.faults.powerCutAfter;
    ++writeOps_;
    counters_.lastWriteConsoleBytes = soc_.uart0().bytesSent();
    // A value of 5 lets five operations pass and cuts the sixth; a negative one disables the cut.
    // Refused writes are not counted, as erase and program return before calling this.
    if (n < 0 || writeOps_ != static_cast<uint64_t>(n) + 1)
        return false;
    soc_.stop(RunEnd::PowerCut, std::string("power cut during ") + what + " " + std::to_string(where) +
                                    " (flash write operation " + std::to_string(writeOps_) + ")");
    return true;
}

bool NandChip::erase(uint32_t block, bool wpLow)
{
    const NandGeometry &g = cfg_.geometry;
    bool wp = wpLow || cfg_.faults.writeProtect;
    if (wp) {
        status_ = kStatusReady;   // refused: WP# low
        return true;
    }
    status_ = kStatusReady | kStatusNotProtected;
    if (cutNow("erase of block", block)) {
        // The cut leaves the block half done: with 64 pages, pages 0 to 31 are erased and the rest
        // keep their data.
        for (uint32_t p = 0; p < g.pagesPerBlock / 2; ++p)
            std::memset(pagePtr(block * g.pagesPerBlock + p, true), 0xFF, g.pageBytes());
        return false;
    }
    ++counters_.blockErases;
    // Counts successful erases, so with e.after at 2 two succeed and the later ones fail, as a
    // failure does not raise the count.
    uint32_t done = eraseCount_[block];
    for (const EraseFault &e : cfg_.faults.eraseFails)
        if (e.block == block && done >= e.after) {
            status_ |= kStatusFail;
            ++counters_.eraseFailures;
            return true;
        }
    ++eraseCount_[block];
    // Dropping the buffer would bring the old contents back from the file, so a file-backed block
    // is filled with 0xFF instead.
    if (fromFile_) {
        std::memset(pagePtr(block * g.pagesPerBlock, true), 0xFF, size_t(g.pagesPerBlock) * g.pageBytes());
    } else {
        blocks_[block].reset();
        dirty_[block] = true;
    }
    return true;
}

bool NandChip::program(uint32_t page, const uint8_t *data, bool wpLow)
{
    const NandGeometry &g = cfg_.geometry;
    uint32_t block = page / g.pagesPerBlock;
    bool wp = wpLow || cfg_.faults.writeProtect;
    if (wp) {
        status_ = kStatusReady;   // refused: WP# low
        return true;
    }
    status_ = kStatusReady | kStatusNotProtected;
    if (cutNow("program of page", page)) {
        uint8_t *dst = pagePtr(page, true);
        for (uint32_t i = 0; i < g.mainBytes / 2; ++i)
            dst[i] &= data[i];
        return false;
    }
    ++counters_.pagePrograms;
    for (const ProgramFault &f : cfg_.faults.programFails) {
        if (f.block != block || (f.page >= 0 && uint32_t(f.page) != page % g.pagesPerBlock))
            continue;
        // A negative f.page covers the whole block and uses the block's count; otherwise the
        // page's own count decides. Erasing resets neither.
        uint32_t done = f.page >= 0 ? programCount_[page] : blockProgramCount_[block];
        if (done >= f.after) {
            status_ |= kStatusFail;
            ++counters_.programFailures;
            return true;
        }
    }
    ++programCount_[page];
    ++blockProgramCount_[block];
    uint8_t *dst = pagePtr(page, true);
    uint32_t i = 0;
    // Programming can only turn 1 bits into 0: 0xF0 over 0x3C gives 0x30. memcpy allows buffers of
    // any alignment.
    for (; i + 4 <= g.pageBytes(); i += 4) {
        uint32_t a, b;
        std::memcpy(&a, dst + i, 4);
        std::memcpy(&b, data + i, 4);
        a &= b;
        std::memcpy(dst + i, &a, 4);
    }
    for (; i < g.pageBytes(); ++i)
        dst[i] &= data[i];
    return true;
}

void NandChip::read(uint32_t page, uint8_t *data)
{
    const NandGeometry &g = cfg_.geometry;
    ++counters_.pageReads;
    std::memcpy(data, pageRead(page), g.pageBytes());

    uint32_t block = page / g.pagesPerBlock, inBlock = page % g.pagesPerBlock;
    for (const BitFlipFault &f : cfg_.faults.bitFlips) {
        if (f.block != block || f.page != inBlock)
            continue;
        // Distinct positions in the sector, fixed by the seed and the place.
        std::mt19937 pick(static_cast<uint32_t>(cfg_.faults.seed * 1000003u + page * 31u + f.sector));
        std::vector<uint16_t> bits(4096);
        for (uint32_t i = 0; i < 4096; ++i)
            bits[i] = static_cast<uint16_t>(i);
        // Each pick is swapped to the front and left out of later draws, since flipping a bit
        // twice would restore it. Bit 13 is byte 1, mask 0x20. f.count may not exceed 4096, as i =
        // 4096 would make the modulus 0.
        for (uint32_t i = 0; i < f.count; ++i) {
            uint32_t j = i + pick() % (4096 - i);
            std::swap(bits[i], bits[j]);
            uint32_t bit = bits[i];
            data[f.sector * 512 + bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
            ++counters_.bitsFlipped;
        }
    }

    double rate = cfg_.faults.randomBitflipRate;
    if (rate > 0) {
        uint64_t total = uint64_t(g.pageBytes()) * 8;
        if (rate >= 1.0) {
            for (uint32_t i = 0; i < g.pageBytes(); ++i)
                data[i] ^= 0xFF;
            counters_.bitsFlipped += total;
            return;
        }
        // Geometric gaps between flipped bits.
        std::uniform_real_distribution<double> u(0.0, 1.0);
        // Drawing the distance to the next flip saves a draw per bit. At a rate of 0.01, r = 0.5
        // gives log(0.5)/log(0.99) = 68.97, so 68 bits are skipped and the 69th flips.
        double logq = std::log1p(-rate);
        uint64_t pos = 0;
        for (;;) {
            double r = u(rng_);
            double gap = std::floor(std::log1p(-r) / logq);
            // Compared as doubles before the cast, because a low rate can give a gap beyond the
            // page or beyond uint64_t.
            if (!(gap < double(total - pos)))
                break;
            pos += static_cast<uint64_t>(gap);
            data[pos / 8] ^= static_cast<uint8_t>(1u << (pos % 8));
            ++counters_.bitsFlipped;
            if (++pos >= total)
                break;
        }
    }
}

// Skips the counters and the fault plan, unlike read().
void NandChip::peek(uint32_t page, uint8_t *data) const
{
    std::memcpy(data, pageRead(page), cfg_.geometry.pageBytes());
}

void NandChip::poke(uint32_t page, const uint8_t *data)
{
    // Overwrites instead of ANDing, so 0 bits can become 1 without an erase.
    std::memcpy(pagePtr(page, true), data, cfg_.geometry.pageBytes());
}

bool NandChip::isErased(uint32_t page) const
{
    // Covers main and spare bytes, so a page with a bad-block mark does not count as erased.
    const uint8_t *p = pageRead(page);
    for (uint32_t i = 0; i < cfg_.geometry.pageBytes(); ++i)
        if (p[i] != 0xFF)
            return false;
    return true;
}

bool NandChip::flush(std::string &err)
{
    return writeBack(err);
}

} // namespace sim
