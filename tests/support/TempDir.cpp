/*
 * Makes a uniquely named directory and deletes the whole tree on destruction. path_ is set only
 * once mkdtemp succeeds, so after a failed constructor it is still empty and the destructor
 * removes nothing.
 */
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdlib.h>
#include <vector>

namespace zelvtest {

TempDir::TempDir(const std::string &name)
{
    std::error_code ec;
    std::string tmpl = (std::filesystem::temp_directory_path(ec) / ("zelv-" + name + "-XXXXXX")).string();
    if (ec) {
        ADD_FAILURE() << "no temporary folder: " << ec.message();
        return;
    }
    // mkdtemp overwrites the trailing X's in place, so it gets a writable copy with its own
    // terminator.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
        ADD_FAILURE() << "cannot make a directory " << tmpl << ": " << std::strerror(errno);
        return;
    }
    path_ = buf.data();
}

TempDir::~TempDir()
{
    if (path_.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    if (ec)
        ADD_FAILURE() << "cannot remove " << path_ << ": " << ec.message();
}

} // namespace zelvtest
