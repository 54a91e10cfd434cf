// Reading what fwcheck compares a flash with: the images of a payload file
// (the packer's output) or of an image manifest.
#ifndef TOOLS_FWCHECK_FWCHECKINPUT_H
#define TOOLS_FWCHECK_FWCHECKINPUT_H

#include "FwCheck.h"

#include <string>

namespace fwcheck {

// Fills exp from a payload file, or from a manifest when the file does not
// start like a payload file, read up to fwpack::kMaxInputBytes. false with a
// message in err when it cannot be read or is empty or larger.
bool loadExpected(const std::string &path, Expected &exp, std::string &err);

} // namespace fwcheck

#endif
