// The firmware's module state as a power-on finds it, for host programs that
// run the firmware more than once in one process (the tests, the fuzzers).
#ifndef TESTS_SUPPORT_FIRMWARESTATE_H
#define TESTS_SUPPORT_FIRMWARESTATE_H

namespace zelvtest {

// Forgets everything the NAND manager and the flash driver hold in RAM: the
// bad-block table and its copies' blocks, the nesting bounds, the partition
// plan, the controller and DMA records.
void resetFirmwareState();

} // namespace zelvtest

#endif
