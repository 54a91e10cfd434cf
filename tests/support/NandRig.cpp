/*
 * Brings the NAND manager up on a modelled chip and compares its bad-block table in RAM with the
 * marks on the flash. Flash contents are read and changed directly in the chip model, without
 * running firmware, so they serve as an independent view of the table. init has to run before the
 * table is queried, and a mark set afterwards is not put into the table by the rig.
 */
#include "NandRig.h"
#include "FirmwareState.h"

#include "ZelvNAND_AFND1G08U3.h"
#include "ZelvNonOS_NAND.h"
#include "ZelvNonOS_NandBBT.h"

namespace nandrig {

namespace {

sim::NandConfig chipOf(const sim::NandFaults &faults, uint32_t blocks)
{
    sim::NandConfig c;
    c.geometry.blocks = blocks;
    c.faults = faults;
    return c;
}

} // namespace

Rig::Rig(const sim::NandFaults &faults, uint32_t blocks)
    : SocRig(400000000ull, chipOf(faults, blocks)), cfg(chipConfig())
{
    if (!chipError().empty())
        ADD_FAILURE() << "chip configuration: " << chipError();
    devInfo = ZelvNAND_DevInfo;
    // The driver must see as many blocks as the model has, so the rig's own copy of the board's
    // entry is changed. The fields are set through a 16-bit cast, which limits the count to 65535.
    devInfo.BlocksPerPlane = (UINT16)blocks;
    devInfo.BlocksPerZone = (UINT16)blocks;
}

void Rig::run(const std::function<void()> &body)
{
    sim::RunEnd end = SocRig::run(body);
    // ASSERT_EQ leaves only this method, so init and reboot still return normally to the test
    // after a failed run.
    ASSERT_EQ(end, sim::RunEnd::None) << soc.endMessage() << "\nconsole:\n" << soc.transcript();
}

void Rig::init()
{
    run([this] { EXPECT_EQ(zelvtest::bringUpNand(&devInfo), 0); });
}

void Rig::reboot()
{
    // The flash contents belong to the chip model, not to the firmware's globals, so they outlast
    // this reset.
    zelvtest::resetFirmwareState();
    init();
}

std::string Rig::take()
{
    const std::string &t = soc.transcript();
    std::string s = t.substr(mark);
    // Moving the mark to the end makes each piece of text come out once; a second call without new
    // output returns an empty string.
    mark = t.size();
    return s;
}

std::vector<uint8_t> Rig::page(uint32_t block, uint32_t pg) const
{
    std::vector<uint8_t> buf(kMain + kSpare);
    chip().peek(block * kPages + pg, buf.data());
    return buf;
}

std::vector<uint8_t> Rig::spare(uint32_t block, uint32_t pg) const
{
    std::vector<uint8_t> p = page(block, pg);
    return std::vector<uint8_t>(p.begin() + kMain, p.end());
}

std::vector<uint8_t> Rig::mainArea(uint32_t block, uint32_t pg) const
{
    std::vector<uint8_t> p = page(block, pg);
    return std::vector<uint8_t>(p.begin(), p.begin() + kMain);
}

void Rig::setMark(uint32_t block, uint32_t pg)
{
    // The whole page is read and written back so that only byte 2048, the first spare byte,
    // changes; the parity bytes stay as they were.
    std::vector<uint8_t> p = page(block, pg);
    p[kMain] = 0x00;
    chip().poke(block * kPages + pg, p.data());
}

void Rig::blank(uint32_t block, uint32_t pg)
{
    std::vector<uint8_t> p(kMain + kSpare, 0xFF);
    chip().poke(block * kPages + pg, p.data());
}

int Rig::flashClass(uint32_t block) const
{
    // The first marked page among pages 0 to 3 decides. Marks on pages 1 and 2 give an initial bad
    // block, a mark on page 2 alone a late one.
    for (uint32_t pg = 0; pg < 4; pg++) {
        if (page(block, pg)[kMain] != 0xFF)
            return pg < 2 ? NAND_BLOCK_INITIAL_BAD : NAND_BLOCK_LATE_BAD;
    }
    return NAND_BLOCK_GOOD;
}

::testing::AssertionResult Rig::tableMatchesMarks(const std::vector<uint32_t> &except) const
{
    // fwClass reads the table directly, so its existence is checked before the loop.
    if (BBT_EXIST <= 0)
        return ::testing::AssertionFailure() << "no table";
    for (uint32_t b = 0; b < cfg.geometry.blocks; b++) {
        bool skip = false;
        for (uint32_t e : except)
            skip = skip || e == b;
        if (skip)
            continue;
        int fw = fwClass(b);
        int fl = flashClass(b);
        if (fw != fl)
            return ::testing::AssertionFailure() << "block " << b << ": table class " << fw << ", flash marks class " << fl;
    }
    return ::testing::AssertionSuccess();
}

std::vector<uint8_t> Rig::copyBytes(uint32_t block, size_t n) const
{
    std::vector<uint8_t> m = mainArea(block, 0);
    // Asking for more than the 2048 main bytes pads the result with zeros.
    m.resize(n);
    return m;
}

// Each table element holds four blocks at two bits each, lowest bits first: block 6 is in element
// 1, shifted down by 4. Entry 0 is good and 3 initial bad, while 1 and 2 both count as late bad.
int fwClass(uint32_t block)
{
    // Once the table exists the query answers from RAM without a device access.
    UINT32 entry = (g_Bbt[block / 4] >> (2 * (block % 4))) & 3;
    return entry == 0 ? NAND_BLOCK_GOOD : entry == 3 ? NAND_BLOCK_INITIAL_BAD : NAND_BLOCK_LATE_BAD;
}

} // namespace nandrig
