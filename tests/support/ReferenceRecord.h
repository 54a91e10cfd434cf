// The result record of the reference job: the reference payload
// (payload/reference.json) programmed on a blank flash of the board's chip.
// The one copy the suites compare against; the command-line tests read it
// from the file write_reference_record makes of it at build time.
#ifndef TESTS_SUPPORT_REFERENCERECORD_H
#define TESTS_SUPPORT_REFERENCERECORD_H

#include "ZelvTypes.h"

namespace zelvtest {

// Every image programmed (code 0) with its blob's length; no bad block.
constexpr ZELV_FWPROG_RESULT_s kReferenceRecord = {
    ZELV_FWPROG_RESULT_MAGIC,
    0,
    {0x00001100u, 0, 0x00013100u, 0x00107900u, 0x0059A900u, 0x004DC900u, 0x0064D900u, 0, 0, 0, 0, 0, 0, 0, 0},
};

} // namespace zelvtest

#endif
