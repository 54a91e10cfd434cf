/*
 * Memory regions of the system software, recorded in the meta record for the
 * loader: read-only and read-write start and length of regions 0 and 5, the
 * linker stub and the DSP buffer.
 */
#ifndef ZELV_FWLOADER_REGIONINFO_H
#define ZELV_FWLOADER_REGIONINFO_H

#include "ZelvTypes.h"

extern const UINT32 Region0RoBase;
extern const UINT32 Region0RoLength;
extern const UINT32 Region0RwBase;
extern const UINT32 Region0RwLength;
extern const UINT32 Region5RoBase;
extern const UINT32 Region5RoLength;
extern const UINT32 Region5RwBase;
extern const UINT32 Region5RwLength;
extern const UINT32 LinkerStubBase;
extern const UINT32 LinkerStubLength;
extern const UINT32 DspBufBase;
extern const UINT32 DspBufLength;

#endif /* ZELV_FWLOADER_REGIONINFO_H */
