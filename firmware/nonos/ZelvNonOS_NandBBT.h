/*
 * Bad-block table: two bits per block in RAM, kept on the flash in a main and
 * a mirror copy (page 0 of a block near the top of the device, found by a
 * 4-byte pattern in its spare area). At bring-up the table comes from the main
 * copy, from the mirror when the main copy is missing or cannot be read, and
 * from a scan of the blocks' marks when neither copy can be; the copies found
 * missing or unreadable are then written.
 */
#ifndef ZELV_NONOS_NAND_BBT_H
#define ZELV_NONOS_NAND_BBT_H

#include "ZelvTypes.h"

/* Entry values of g_Bbt. */
#define NAND_BBT_GOOD        0
#define NAND_BBT_LATE_BAD    1
#define NAND_BBT_OTHER_BAD   2
#define NAND_BBT_INITIAL_BAD 3

#define NAND_BBT_SIZE        2048                   /* bytes of g_Bbt */
#define NAND_BBT_MAX_BLOCKS  (NAND_BBT_SIZE * 4)    /* blocks the table can hold */

/* Position of the bad-block indicator in the spare area of one page. */
typedef struct __attribute__((packed)) _NAND_SPARE_LAYOUT_LARGE_s_ {
    UINT8  BI;
    UINT8  Rsv1;
    UINT8  Lsn[3];
    UINT8  Pub;
    UINT16 Rsv2;
    UINT8  Ecc[3];
    UINT16 LsnEcc;
    UINT8  Rsv3[3];
} NAND_SPARE_LAYOUT_LARGE_s;

typedef struct __attribute__((packed)) _NAND_SPARE_LAYOUT_SMALL_s_ {
    UINT8  Lsn[3];
    UINT16 Rsv1;
    UINT8  BI;
    UINT8  Ecc[3];
    UINT16 LsnEcc;
    UINT32 UspBlk;
    UINT8  Rsv2;
} NAND_SPARE_LAYOUT_SMALL_s;

static_assert(sizeof(NAND_SPARE_LAYOUT_LARGE_s) == 16, "large spare layout is 16 bytes");
static_assert(offsetof(NAND_SPARE_LAYOUT_LARGE_s, BI) == 0, "");
static_assert(offsetof(NAND_SPARE_LAYOUT_LARGE_s, Pub) == 5, "");
static_assert(offsetof(NAND_SPARE_LAYOUT_LARGE_s, Ecc) == 8, "");
static_assert(offsetof(NAND_SPARE_LAYOUT_LARGE_s, LsnEcc) == 11, "");
static_assert(offsetof(NAND_SPARE_LAYOUT_LARGE_s, Rsv3) == 13, "");
static_assert(sizeof(NAND_SPARE_LAYOUT_SMALL_s) == 16, "small spare layout is 16 bytes");
static_assert(offsetof(NAND_SPARE_LAYOUT_SMALL_s, BI) == 5, "");
static_assert(offsetof(NAND_SPARE_LAYOUT_SMALL_s, Ecc) == 6, "");
static_assert(offsetof(NAND_SPARE_LAYOUT_SMALL_s, LsnEcc) == 9, "");
static_assert(offsetof(NAND_SPARE_LAYOUT_SMALL_s, UspBlk) == 11, "");
static_assert(offsetof(NAND_SPARE_LAYOUT_SMALL_s, Rsv2) == 15, "");

/* Where one copy of the table lives and how it is recognised. */
typedef struct _ZELV_NAND_BBT_DESC_s_ {
    UINT32 Options;         /* not used */
    UINT32 Block;           /* block holding the copy; 0xFFFFFFFF while none is known */
    UINT8  PatternOffset;   /* offset of the pattern in the spare area of page 0 */
    UINT8  PatternLen;
    UINT8  MaxSearchBlks;   /* blocks searched, and candidate blocks of a write */
    UINT8 *pPattern;
} ZELV_NAND_BBT_DESC_s;

#define NAND_BBT_NO_BLOCK 0xFFFFFFFFu

extern UINT8 g_Bbt[NAND_BBT_SIZE];
extern int BBT_EXIST;
extern ZELV_NAND_BBT_DESC_s g_MainBbtDesc;
extern ZELV_NAND_BBT_DESC_s g_MirrBbtDesc;
extern UINT8 g_MainBbtPattern[4];
extern UINT8 g_MirrBbtPattern[4];

/*
 * Nesting guard of table rewrites: a rewrite that is already under way takes
 * the table changes made from inside it (a mark or a clear of a table block
 * that failed) and writes the copies again itself, a bounded number of times.
 */
typedef struct _ZELV_NAND_BBT_NEST_s_ {
    int Rewriting;   /* an update is writing the copies */
    int Pending;     /* the table changed while it was writing */
} ZELV_NAND_BBT_NEST_s;

#define NAND_BBT_MAX_REWRITES 3

extern ZELV_NAND_BBT_NEST_s g_BbtNest;

/*
 * Block each copy was last written to, whether the write took or not
 * (0xFFFFFFFF before the first write). A copy that has no block of its own
 * passes over the block the other copy holds or was last tried in: with both
 * copies in one block, a failure of that block would leave no copy at all.
 */
typedef struct _ZELV_NAND_BBT_TRIED_s_ {
    UINT32 Main;
    UINT32 Mirr;
} ZELV_NAND_BBT_TRIED_s;

extern ZELV_NAND_BBT_TRIED_s g_BbtTried;

int  ZelvNonOS_NandBbtExist(void);
int  ZelvNonOS_NandBbtIsBadBlock(UINT32 Block);
int  ZelvNonOS_NandBbtUpdate(UINT32 BadBlock, UINT32 GoodBlock, UINT32 Type);

/* Class of a block in a table of g_Bbt's layout. */
int  NandBbtClassIn(const UINT8 *pTable, UINT32 Block);

/*
 * The table that a later boot builds from the flash as it is now, into
 * pTable (g_Bbt's layout): the main copy, else the mirror (when the main copy
 * is missing or its page cannot be read), found by their patterns from the
 * highest block whose marks read good, or else the blocks' own marks. Its
 * reads only look: a failed one marks nothing, nothing is written and the
 * run's table is left as it was.
 */
void NandBbtLaterBootTable(UINT8 *pTable);

int  NandBbtCheckBlock(UINT32 Block);
int  NandBbtSearch(ZELV_NAND_BBT_DESC_s *pMainDesc);
int  NandBbtCheckCreate(ZELV_NAND_BBT_DESC_s *pMainDesc, ZELV_NAND_BBT_DESC_s *pMirrDesc);
int  NandBbtRead(ZELV_NAND_BBT_DESC_s *pMainDesc);
void NandBbtCreate(void);
int  NandBbtWrite(ZELV_NAND_BBT_DESC_s *pMainDesc, ZELV_NAND_BBT_DESC_s *pMirrDesc);
int  NandBbtCheckPattern(UINT8 *pStr, ZELV_NAND_BBT_DESC_s *pMainDesc);

#endif /* ZELV_NONOS_NAND_BBT_H */
