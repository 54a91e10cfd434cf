// A fresh directory for one test in the system's temporary folder ($TMPDIR,
// else /tmp), with a name no other test or process has; removed with what it
// holds when the test is done with it.
#ifndef TESTS_SUPPORT_TEMPDIR_H
#define TESTS_SUPPORT_TEMPDIR_H

#include <string>

namespace zelvtest {

class TempDir {
public:
    // The test fails when the directory cannot be made.
    explicit TempDir(const std::string &name);
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    // Path of an entry of the directory.
    std::string operator/(const std::string &entry) const { return path_ + "/" + entry; }

private:
    std::string path_;
};

} // namespace zelvtest

#endif
