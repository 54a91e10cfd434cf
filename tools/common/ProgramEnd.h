// How every host program starts and ends. A standard descriptor the caller
// closed is held, so that no file the program opens takes its place. A
// reader of an output that goes away (a pipe or FIFO closed: `| head -1`)
// does not end the program by SIGPIPE: the write fails ("Broken pipe") and is
// reported as any output that cannot be written. An exception that escapes its main ends it
// with one line and the program's status for it, never an abort; then, as
// GNU tools do, standard output and standard error are flushed and closed,
// and output that could not be written is one line on standard error and the
// program's status for an output that could not be written.
#ifndef TOOLS_COMMON_PROGRAMEND_H
#define TOOLS_COMMON_PROGRAMEND_H

#include <functional>
#include <string>

namespace hostio {

// The words for the exception being handled (call within a catch block):
// "out of memory", "internal error: WHAT".
std::string currentException();

// Runs body, the program's main, and returns the status to exit with: body's;
// or `internal` when an exception escapes it ("prog: out of memory"); or
// `unwritten` when standard output or standard error could not be written
// ("prog: standard output: cannot be written (No space left on device)").
int runMain(const char *prog, int internal, int unwritten, const std::function<int()> &body);

} // namespace hostio

#endif
