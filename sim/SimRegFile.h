// A plain register file: the block's registers (its RegMap) read back what
// was last written, with reset values. Blocks whose behaviour is only storage
// use it directly.
#ifndef SIM_SIMREGFILE_H
#define SIM_SIMREGFILE_H

#include "SimBus.h"

#include <map>
#include <string>

namespace sim {

class RegFile : public Device {
public:
    RegFile(std::string name, uint32_t size, RegMap regs) : Device(regs), name_(std::move(name)), size_(size) {}
    const char *name() const override { return name_.c_str(); }
    uint32_t read32(uint32_t offset) override { return get(offset); }
    void write32(uint32_t offset, uint32_t value) override { set(offset, value); }

    uint32_t get(uint32_t offset) const
    {
        auto it = regs_.find(offset);
        return it == regs_.end() ? 0 : it->second;
    }
    void set(uint32_t offset, uint32_t value)
    {
        regs_[offset] = value;
        ++writes_;
    }
    uint32_t size() const { return size_; }
    // Counts every store, so that a reader can keep what it derived from the
    // words until one changes.
    uint64_t writes() const { return writes_; }

private:
    std::string name_;
    uint32_t size_;
    std::map<uint32_t, uint32_t> regs_;
    uint64_t writes_ = 0;
};

} // namespace sim

#endif
