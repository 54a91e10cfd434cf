// What the faults of a scenario explain: the checker's findings sorted by
// what they are about, the bad-block table's differences from the marks that
// a fault of the flash accounts for, the pages the chip of a run reads
// uncorrectable, and why an image that the record calls programmed was lost.
#ifndef TOOLS_CAMPAIGN_FAULTEXPLANATIONS_H
#define TOOLS_CAMPAIGN_FAULTEXPLANATIONS_H

#include "Campaign.h"
#include "FwCheck.h"
#include "SimFaults.h"

#include <cstdint>
#include <string>
#include <vector>

namespace campaign {

bool startsWith(const std::string &s, const char *p);

// Which partition a checker finding is about: an id, -1 for the bad-block
// table, -2 for the partition table or meta record.
int findingSubject(const std::string &f);

// Whether the last line of a transcript is a failure line of the page layer:
// an erase or program that failed, or a read with an uncorrectable error.
bool endsWithPageFailure(const std::string &t);

// The pages that the chip of a scenario reads with more flipped bits in a
// sector than the code corrects. The faults on one sector of a page flip
// prefixes of one sequence of bit positions (fixed by the seed and the place),
// so a bit is flipped when an odd number of them reach it.
std::vector<fwcheck::PageRef> uncorrectablePages(const sim::NandFaults &f);

// Whether a checker finding is a table copy found on a page that the chip of
// the run reads uncorrectable (a read fault of the scenario, not of the data).
bool unreadableCopy(const std::string &f, const std::vector<fwcheck::PageRef> &unreadable);

// Whether every bad-block table finding names a block among the top 64, where
// the table copies live.
bool onlyCopyBlocks(const std::string &bbt);

// The line of a block classification whose read of the marks failed (the
// block is then taken for factory-bad).
extern const char *const kClassifyFailedLine;

// Why the bad-block table on flash may differ from the marks through the
// flash's fault, by the lines of the transcript: a table copy that could not
// be written, or a block classified bad because its marks could not be read
// (or were read through random bit flips). Empty when nothing explains it.
std::string tableExplanation(const std::string &t, const sim::NandFaults &f, const std::string &bbt);

// The kind of loss of partition p's image, which the record calls programmed
// and the checker did not find intact (one of kinds::kNotIntact to
// kinds::kSkippedUnmarked).
std::string causeOfLoss(int p, const fwcheck::Report &rep, const std::string &transcript, const uint8_t *flash);

} // namespace campaign

#endif
