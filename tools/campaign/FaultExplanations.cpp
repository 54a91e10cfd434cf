/*
 * Explains deviations by matching text: checker findings are parsed with sscanf and the run's
 * transcript is searched for fixed message fragments, so a change of wording on either side
 * changes the verdict without an error. The judge sorts findings with findingSubject, sets
 * unreadable table copies aside with uncorrectablePages and unreadableCopy, and hands the
 * remaining bad-block findings, joined by "; ", to tableExplanation. For an image claimed
 * programmed but not intact, causeOfLoss combines the report, the transcript and the flash bytes.
 * No state is kept between calls; where several causes apply, the order of the tests decides which
 * is reported.
 */
#include "FaultExplanations.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace campaign {

namespace {

constexpr uint32_t kPagesPerBlock = fwcheck::kPagesPerBlock;
constexpr uint32_t kMainBytes = fwcheck::kMainBytes;

// The findings of a "; "-joined list, one each.
std::vector<std::string> splitFindings(const std::string &joined)
{
    std::vector<std::string> out;
    size_t at = 0;
    // An empty input gives an empty list, not one empty finding; the callers' "any" flags rely on
    // that.
    while (at < joined.size()) {
        size_t end = joined.find("; ", at);
        out.push_back(joined.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? joined.size() : end + 2;
    }
    return out;
}

// A table that holds late-developed bad a block which the flash shows as
// good, where the utility's mark of that block could not be programmed: the
// table is then the only record of the failed block, as it should be.
bool onlyUnmarkableBlocks(const std::string &bbt, const std::string &t)
{
    bool any = false;
    for (const std::string &f : splitFindings(bbt)) {
        unsigned b = 0;
        char copy[16] = {};
        if (std::sscanf(f.c_str(), "bad-block table: block %u is late-developed bad in the %15s copy but good by its marks", &b,
                        copy) != 2)
            return false;
        // The comma after the number keeps block 1 from matching block 12. One finding without
        // such a line leaves the whole list unexplained.
        if (t.find("Program failed. <block " + std::to_string(b) + ", page 2, pages 2>.") == std::string::npos)
            return false;
        any = true;
    }
    return any;
}

// Block named by "(block N page" in a checker finding, -1 if none.
int problemBlock(const std::string &f)
{
    size_t at = f.find("(block ");
    int b = -1;
    if (at == std::string::npos || std::sscanf(f.c_str() + at, "(block %d page", &b) != 1)
        return -1;
    return b;
}

bool markFailed(const std::string &transcript, int block)
{
    // The closing ">" is part of the match, so block 1 is not found in a line about block 12.
    return transcript.find("mark bad block failed. <block " + std::to_string(block) + ">") != std::string::npos;
}

// Whether the block carries the utility's own marks (pages 2 and 3).
bool lateMarked(const uint8_t *flash, int block)
{
    // The byte tested is the first after the page's main data; 0xFF there means unmarked, and one
    // marked page is enough. The block must not be negative.
    for (uint32_t pg = 2; pg < 4; pg++)
        if (flash[((size_t)block * kPagesPerBlock + pg) * fwcheck::kPageBytes + kMainBytes] != 0xFF)
            return true;
    return false;
}

} // namespace

bool startsWith(const std::string &s, const char *p) { return s.rfind(p, 0) == 0; }

int findingSubject(const std::string &f)
{
    if (startsWith(f, "bad-block table:"))
        return -1;
    if (startsWith(f, "partition table:") || startsWith(f, "meta record:"))
        return -2;
    int id = -1;
    // The range check matters because callers use a result of 0 or more as an array index.
    if (std::sscanf(f.c_str(), "partition %d ", &id) == 1 && id >= 0 && id < fwcheck::kNumPartitions)
        return id;
    // A finding of unknown wording is grouped with those about the partition table.
    return -2;
}

bool endsWithPageFailure(const std::string &t)
{
    size_t end = t.find_last_not_of("\r\n");
    if (end == std::string::npos)
        return false;
    // For "a\r\nfail\r\n", end is 6 and start is 2, so last becomes "fail".
    size_t start = t.find_last_of("\r\n", end);
    std::string last = t.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start == std::string::npos ? 0 : start + 1));
    return startsWith(last, "ZelvNonOS_NandErase failed (block ") || startsWith(last, "ZelvNonOS_NandProgram failed (block ") ||
           last == "ZelvNonOS_NandRead ECC error";
}

std::vector<fwcheck::PageRef> uncorrectablePages(const sim::NandFaults &f)
{
    std::map<std::pair<uint32_t, uint32_t>, std::map<uint32_t, std::vector<uint32_t>>> bySector;
    for (const sim::BitFlipFault &b : f.bitFlips)
        bySector[{b.block, b.page}][b.sector].push_back(b.count);
    std::vector<fwcheck::PageRef> out;
    for (const auto &pg : bySector) {
        bool uncorrectable = false;
        for (const auto &sec : pg.second) {
            // Counts 5 and 12 on one sector flip bits 0 to 4 twice, which restores them, and bits
            // 5 to 11 once: 7 flipped, over the limit of 6. Counts 10 and 12 leave only 2.
            uint32_t longest = *std::max_element(sec.second.begin(), sec.second.end()), flipped = 0;
            for (uint32_t i = 0; i < longest; i++) {
                uint32_t reach = 0;
                for (uint32_t c : sec.second)
                    reach += c > i;
                flipped += reach & 1;
            }
            uncorrectable = uncorrectable || flipped > 6;
        }
        if (uncorrectable)
            out.push_back({pg.first.first, pg.first.second});
    }
    return out;
}

bool unreadableCopy(const std::string &f, const std::vector<fwcheck::PageRef> &unreadable)
{
    unsigned b = 0;
    char copy[16] = {};
    // sscanf counts conversions only and would return 2 whatever follows the block number, so the
    // find checks the rest of the wording.
    if (std::sscanf(f.c_str(), "bad-block table: %15s copy in block %u: page 0 uncorrectable", copy, &b) != 2 ||
        f.find(": page 0 uncorrectable") == std::string::npos)
        return false;
    for (const fwcheck::PageRef &u : unreadable)
        if (u.block == b && u.page == 0)
            return true;
    return false;
}

bool onlyCopyBlocks(const std::string &bbt)
{
    bool any = false;
    for (const std::string &f : splitFindings(bbt)) {
        unsigned b = 0;
        if (std::sscanf(f.c_str(), "bad-block table: block %u is", &b) != 1 || b < fwcheck::kBlocks - 64 || b >= fwcheck::kBlocks)
            return false;
        any = true;
    }
    return any;
}

const char *const kClassifyFailedLine = "ZelvNand_Read failed, treat this block as bad block!";

std::string tableExplanation(const std::string &t, const sim::NandFaults &f, const std::string &bbt)
{
    // Tested first because the line it needs also matches "Program failed. <block" below, which
    // would give the less specific reason. An empty bbt, passed after a power cut, falls through
    // to the transcript tests.
    if (onlyUnmarkableBlocks(bbt, t))
        return "a failed block whose mark could not be written is held bad by the table";
    static const char *const kWriteLines[] = {
        "Erase failed. <block",   "Program failed. <block", "Read failed. <block", "Check failed. <block",
        "Check spare failed. <block", "No space left to write bad block table.", "Update BBT failed!",
    };
    for (const char *l : kWriteLines)
        if (t.find(l) != std::string::npos)
            return "a table copy could not be written";
    if (t.find(kClassifyFailedLine) != std::string::npos ||
        t.find("Read spare failed <block") != std::string::npos)
        return "a block was classified after a failed read of its marks";
    // The one cause taken from the scenario rather than the transcript; the base run passes empty
    // faults, so it cannot apply there.
    if (f.randomBitflipRate > 0)
        return "marks read through random bit flips";
    return "";
}

std::string causeOfLoss(int p, const fwcheck::Report &rep, const std::string &transcript, const uint8_t *flash)
{
    if (rep.parts[p].state == fwcheck::PartState::NotRecorded) {
        for (const std::string &f : rep.findings)
            if (startsWith(f, "partition table: no good block"))
                return kinds::kTableLost;
        // Blocks 1 and 2 are treated as the partition table's. If marking failed but a mark is on
        // the flash all the same, the bad-block table is what is out of date; without a mark,
        // nothing on the block shows the failure.
        for (int b = 1; b <= 2; b++)
            if (markFailed(transcript, b))
                return lateMarked(flash, b) ? kinds::kStale : kinds::kUnmarked;
        for (int b = 1; b <= 2; b++)
            if (transcript.find("Program failed. <block " + std::to_string(b) + ", page 2, pages 2>.") != std::string::npos)
                return kinds::kTableBlockHeldBad;
        if (transcript.find("Can't get ptb, erase it") != std::string::npos)
            return kinds::kTableRebuilt;
        return kinds::kNotRecorded;
    }
    for (const std::string &f : rep.findings) {
        if (findingSubject(f) != p)
            continue;
        int b = problemBlock(f);
        if (b < 0)
            continue;
        // The flash is consulted before the transcript, so a block that carries a mark counts as
        // stale even when a failed marking was also logged.
        if (lateMarked(flash, b))
            return kinds::kStale;
        if (markFailed(transcript, b))
            return kinds::kUnmarked;
        if (transcript.find("initial bad block found. <block " + std::to_string(b) + ">") != std::string::npos)
            return kinds::kSkippedUnmarked;
    }
    // Reached when no finding about this partition names a block, or none of the named blocks
    // shows a known cause.
    return kinds::kNotIntact;
}

} // namespace campaign
