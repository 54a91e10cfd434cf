/*
 * The embedded image set. The link places 18 words among the read-only data:
 * the begin address of each image's blob (its header), then the address one
 * past its end; both are 0 for an image the build did not embed. The blobs
 * themselves lie in .fwdata, 2048-byte aligned.
 *
 * Target: the words and the blobs come from the payload object the build
 * packs. Host: the runner that loads a payload fills the words, and provides
 * the result area.
 */
#ifndef ZELV_FW_IMAGES_H
#define ZELV_FW_IMAGES_H

#include "ZelvTypes.h"

#if defined(ZELV_HOST)
#define ZELV_LINK_WORD UINT32
#else
#define ZELV_LINK_WORD const UINT32
#endif

extern "C" {
extern ZELV_LINK_WORD begin_bst_image, begin_bld_image, begin_pba_image, begin_sys_image, begin_rom_image,
    begin_dsp_image, begin_lnx_image, begin_dtb_image, begin_rfs_image;
extern ZELV_LINK_WORD end_bst_image, end_bld_image, end_pba_image, end_sys_image, end_rom_image,
    end_dsp_image, end_lnx_image, end_dtb_image, end_rfs_image;

/* Host exchange area: the result record at 0x013C0000. */
extern UINT8 __memfwprog_result[];
}

/* The programmer's copies of the 18 words, zero until main fills them. */
extern UINT32 BstImageBegin, BstImageEnd, BldImageBegin, BldImageEnd, PbaImageBegin, PbaImageEnd;
extern UINT32 SysImageBegin, SysImageEnd, RomImageBegin, RomImageEnd, DspImageBegin, DspImageEnd;
extern UINT32 LnxImageBegin, LnxImageEnd, DtbImageBegin, DtbImageEnd, RfsImageBegin, RfsImageEnd;

#if defined(ZELV_HOST)
/* The programming flow's main, under its host name. */
int ZelvFwprog_Main(void);
#endif

#endif
