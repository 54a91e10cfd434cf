#ifndef ZELV_TESTPROG_BODY_H
#define ZELV_TESTPROG_BODY_H

extern "C" {
/* 1 when the console code is part of the build. */
int ZelvTestProg_HasConsole(void);
/* Sets up the console and prints the test lines. */
void ZelvTestProg_Body(void);
}

#endif
