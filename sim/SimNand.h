// The NAND chip behind the controller: raw page storage in the nanddump
// layout (main bytes then spare bytes of each page), erase to 0xFF, program
// that only clears bits, the status byte, write protect, factory-bad marks,
// the fault scenario and operation counters.
//
// Status byte (the low byte of the controller's Status register): bit 0 the
// last program or erase failed, bits 5 and 6 ready, bit 7 WP# high (not
// write-protected).
//
// Power cut. Erases and page programs are counted; once powerCutAfter of them
// have completed, the next one is cut short and the run ends with
// RunEnd::PowerCut:
//   - an erase leaves the first half of the block's pages erased (0xFF) and
//     the second half as it was;
//   - a page program leaves the first half of the page's main bytes
//     programmed and the rest of the page (second half of the main bytes and
//     the whole spare area, ECC parity included) as it was.
#ifndef SIM_SIMNAND_H
#define SIM_SIMNAND_H

#include "SimFaults.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace sim {

class Soc;

struct NandCounters {
    uint64_t pageReads = 0;
    uint64_t pagePrograms = 0;
    uint64_t blockErases = 0;
    uint64_t eraseFailures = 0;
    uint64_t programFailures = 0;
    uint64_t bitsFlipped = 0;   // by the read faults
    // Console bytes sent (UART0) when the last erase or page program began:
    // where in the transcript the flash was last written.
    uint64_t lastWriteConsoleBytes = 0;
};

class NandChip {
public:
    static constexpr uint8_t kStatusFail = 0x01;
    static constexpr uint8_t kStatusReady = 0x60;
    static constexpr uint8_t kStatusNotProtected = 0x80;
    // Whether a status byte reports the last program or erase failed, or
    // refused for write protection.
    static bool opFailed(uint8_t status) { return (status & kStatusFail) || !(status & kStatusNotProtected); }

    explicit NandChip(Soc &soc);
    ~NandChip();
    NandChip(const NandChip &) = delete;
    NandChip &operator=(const NandChip &) = delete;

    // A fresh chip (or the image file's contents) with the scenario's factory
    // marks. false with a message when the configuration or the file is unusable.
    bool configure(const NandConfig &cfg, std::string &err);
    const NandConfig &config() const { return cfg_; }
    const NandGeometry &geometry() const { return cfg_.geometry; }

    // Chip commands. `wpLow` is the WP# line as the controller drives it.
    void reset();
    // Returns false when the power was cut during the operation (the run has ended).
    bool erase(uint32_t block, bool wpLow);
    bool program(uint32_t page, const uint8_t *data, bool wpLow);   // data: one raw page
    void read(uint32_t page, uint8_t *data);                        // with the read faults
    uint8_t status() const { return status_; }

    // Direct access for tests and runners (no faults, no counting).
    void peek(uint32_t page, uint8_t *data) const;
    void poke(uint32_t page, const uint8_t *data);   // stored as given (not ANDed)
    bool isErased(uint32_t page) const;
    bool flush(std::string &err);                     // write an image file back

    const NandCounters &counters() const { return counters_; }

private:
    uint8_t *pagePtr(uint32_t page, bool forWrite);
    const uint8_t *pageRead(uint32_t page) const;
    bool cutNow(const char *what, uint32_t where);
    bool writeBack(std::string &err);
    bool readFile(uint8_t *dst, size_t size, uint64_t at);
    void releaseStorage();
    void applyFactoryMarks();

    Soc &soc_;
    NandConfig cfg_;
    uint8_t status_ = kStatusReady | kStatusNotProtected;
    NandCounters counters_;
    uint64_t writeOps_ = 0;
    std::vector<uint32_t> eraseCount_;    // per block
    std::vector<uint32_t> programCount_;  // per page
    std::vector<uint32_t> blockProgramCount_;
    std::mt19937_64 rng_;

    // Storage: a block's contents live in blocks_ from its first write on;
    // before that they are the image file's, read a page at a time (into
    // readBuf_), or erased when there is no file or the file is new. Written
    // blocks go back to the file by flush() and when the chip is released
    // (unless an exception destroys it: the run did not end).
    // Reading, not mapping, the file: a file cut short under the run ends it
    // with a model error instead of a bus error.
    int fd_ = -1;
    bool fileFresh_ = false;              // the whole file is still to be written
    bool fromFile_ = false;               // unwritten blocks read from the file
    bool fileCut_ = false;                // a read found the file shorter than the chip
    std::vector<uint8_t> readBuf_;
    std::vector<std::unique_ptr<uint8_t[]>> blocks_;
    std::vector<bool> dirty_;             // written since the last write-back
    std::vector<uint8_t> erasedPage_;
};

} // namespace sim

#endif
