#ifndef ZELV_TESTPROG_BODY_H
#define ZELV_TESTPROG_BODY_H

extern "C" {
/* Sets up the console and prints the test lines. */
void ZelvTestProg_Body(void);
}

#endif
