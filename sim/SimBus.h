// The SoC model's bus: peripheral windows, the blocks attached to them and the
// ordered register access trace.
#ifndef SIM_SIMBUS_H
#define SIM_SIMBUS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace sim {

class Soc;

// `words` consecutive registers of a block from `offset` on.
struct RegSpan {
    uint32_t offset;
    uint32_t words;
    bool readOnly;
};

// The registers a block has, as constant spans. Every other offset of the
// block's window holds no register.
class RegMap {
public:
    template <size_t N>
    constexpr RegMap(const RegSpan (&spans)[N]) : spans_(spans), count_(N) {}
    // The span holding the register at offset, nullptr when there is none.
    const RegSpan *find(uint32_t offset) const;

private:
    const RegSpan *spans_;
    size_t count_;
};

// One register block of the model. Offsets are relative to the block's base.
// The bus lets through only accesses to the block's registers: any other
// offset, and a write to a read-only register, end the run as a model error
// naming the block, the offset and the trace position, before the block
// sees them.
class Device {
public:
    explicit Device(RegMap regs) : regs_(regs) {}
    virtual ~Device() = default;
    virtual const char *name() const = 0;
    virtual uint32_t read32(uint32_t offset) = 0;
    virtual void write32(uint32_t offset, uint32_t value) = 0;
    const RegMap &regs() const { return regs_; }

private:
    RegMap regs_;
};

// One bus access as the firmware made it.
struct Access {
    bool write;
    uint32_t addr;
    uint32_t value;
    bool operator==(const Access &o) const { return write == o.write && addr == o.addr && value == o.value; }
};

// "W 0xE0001128 0x03030503" / "R 0xE0001140 0x000000E0"
std::string formatAccess(const Access &a);

// Ordered access trace: kept in memory for tests (when enabled) and/or
// streamed to a file, one access per line.
class Trace {
public:
    ~Trace();
    void record(const Access &a);
    void setKeep(bool keep) { keep_ = keep; }
    bool openFile(const std::string &path);   // false when the file cannot be created
    bool openFd(int fd);                      // streams to a duplicate of fd
    // Ends the streaming; false (errno set) when a write or the close failed.
    bool closeFile();
    const std::vector<Access> &accesses() const { return log_; }
    void clear() { log_.clear(); }
    uint64_t count() const { return count_; }

private:
    bool keep_ = false;
    std::vector<Access> log_;
    FILE *file_ = nullptr;
    uint64_t count_ = 0;
};

// A peripheral window of the address map.
struct Window {
    uint32_t base;
    uint32_t size;
};

// The windows the SoC decodes (CPU addresses); everything else is DRAM or nothing.
extern const Window kPeripheralWindows[5];

class Bus {
public:
    explicit Bus(Soc &soc) : soc_(soc) {}
    // Claim [base, base+size) for a block. Blocks must not overlap.
    void attach(uint32_t base, uint32_t size, Device *dev);
    uint32_t read32(uint32_t addr);
    void write32(uint32_t addr, uint32_t value);
    Trace &trace() { return trace_; }
    // Which block claims the address (nullptr when none).
    Device *find(uint32_t addr, uint32_t *offset) const;

private:
    struct Mapping {
        uint32_t base, size;
        Device *dev;
    };
    Soc &soc_;
    std::vector<Mapping> maps_;
    mutable size_t last_ = 0;
    Trace trace_;
};

} // namespace sim

#endif
