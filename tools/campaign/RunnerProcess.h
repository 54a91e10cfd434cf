// A run of the host runner: its command line and the files it leaves, the
// runner started and waited for, and how it ended.
#ifndef TOOLS_CAMPAIGN_RUNNERPROCESS_H
#define TOOLS_CAMPAIGN_RUNNERPROCESS_H

#include "Campaign.h"

#include <string>
#include <vector>

namespace campaign {

// A file a run left, whole; empty (false) when it cannot be read. What is
// missing is judged by what the file was for.
bool readFile(const std::string &path, std::string &out);

// Runs argv with standard output discarded and standard error read back
// through a pipe, so that what the runner says reaches the campaign even when
// the folder of its files is full; kills it after timeout seconds.
RunEnd spawnAndWait(const std::vector<std::string> &argv, double timeout);

// The runner's command line for a run whose files are named BASE.nand (the
// flash), .rec, .log (the transcript) and .json (the statistics).
std::vector<std::string> runnerCommand(const Setup &setup, const std::string &base,
                                       const std::vector<std::string> &faults);

// Removes the files runnerCommand names for base.
void removeRunFiles(const std::string &base);

// What is wrong with the result record a run left (the file's bytes, empty
// when there is none); nullptr when it is whole and carries its magic.
const char *recordProblem(const std::string &rec);

} // namespace campaign

#endif
