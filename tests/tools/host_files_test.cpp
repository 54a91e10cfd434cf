// The host programs' outputs made as new files and put in place, both with an
// unnamed file and, where a file system refuses those, under a temporary name.
#include <gtest/gtest.h>

#include "HostFiles.h"
#include "TempDir.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The hidden entries of a folder: temporary names.
std::vector<std::string> hidden(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (struct dirent *e = readdir(d))
            if (e->d_name[0] == '.' && std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

std::string contents(const std::string &path)
{
    std::string text, err;
    hostio::readFile(path, text, err);
    return text;
}

void put(const std::string &path, const std::string &text, mode_t mode = 0644)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
    fchmod(fd, mode);
    close(fd);
}

struct RefuseUnnamed {
    explicit RefuseUnnamed(bool refuse) { hostio::refuseUnnamedFilesForTests(refuse); }
    ~RefuseUnnamed() { hostio::refuseUnnamedFilesForTests(false); }
};

class HostFilesMade : public testing::TestWithParam<bool> {};

// An output new, over a file there (its mode kept), through a symlink, and
// with a name of 250 characters new and there: the file appears whole at the
// name it leads to, and no temporary name outlives the commit. Without unnamed
// files the temporary name is in the folder while the output is open.
TEST_P(HostFilesMade, OutputAppearsWholeAtItsName)
{
    const bool named = GetParam();
    RefuseUnnamed refuse(named);
    zelvtest::TempDir dir("host-files");
    const std::string longName(250, 'x');
    put(dir / "old.txt", "old", 0640);
    put(dir / longName + "o", "old");
    ASSERT_EQ(symlink("real.txt", (dir / "link.txt").c_str()), 0);
    put(dir / "real.txt", "old");
    struct Case {
        const char *what;
        std::string path, lands;
        mode_t mode;
    } cases[] = {
        {"new", dir / "new.txt", dir / "new.txt", 0},
        {"over a file", dir / "old.txt", dir / "old.txt", 0640},
        {"through a symlink", dir / "link.txt", dir / "real.txt", 0644},
        {"long name, new", dir / longName, dir / longName, 0},
        {"long name, over a file", dir / (longName + "o"), dir / (longName + "o"), 0644},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        hostio::OutputFile out;
        std::string err;
        ASSERT_TRUE(out.open(c.path, err)) << err;
        EXPECT_EQ(hidden(dir.path()).size(), named ? 1u : 0u);
        ASSERT_TRUE(out.write("new", 3, err)) << err;
        ASSERT_TRUE(out.commit(err)) << err;
        EXPECT_EQ(contents(c.lands), "new");
        EXPECT_TRUE(hidden(dir.path()).empty());
        struct stat st {};
        ASSERT_EQ(stat(c.lands.c_str(), &st), 0);
        if (c.mode != 0) {
            EXPECT_EQ(st.st_mode & 07777, c.mode);
        }
    }
    struct stat st {};
    ASSERT_EQ(lstat((dir / "link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A new file that must not replace one: the name taken meanwhile fails with
// EEXIST, leaving the other's file and nothing of its own.
TEST_P(HostFilesMade, NewFileKeepsANameTakenMeanwhile)
{
    RefuseUnnamed refuse(GetParam());
    zelvtest::TempDir dir("host-files");
    hostio::NewFile f;
    std::string err;
    ASSERT_TRUE(f.create(dir / "flash.nand", err)) << err;
    ASSERT_EQ(write(f.fd(), "mine", 4), 4);
    put(dir / "flash.nand", "other");
    EXPECT_FALSE(f.place(false, err));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(contents(dir / "flash.nand"), "other");
    EXPECT_TRUE(hidden(dir.path()).empty());
}

// An output not committed takes away the file it would have replaced, at the
// end of its symlink; the link stays.
TEST_P(HostFilesMade, RemovedOldOneIsTheLinksTarget)
{
    RefuseUnnamed refuse(GetParam());
    zelvtest::TempDir dir("host-files");
    put(dir / "real.rec", "old");
    ASSERT_EQ(symlink("real.rec", (dir / "r.rec").c_str()), 0);
    hostio::OutputFile out;
    std::string err;
    ASSERT_TRUE(out.open(dir / "r.rec", err)) << err;
    EXPECT_TRUE(out.removeOld());
    EXPECT_NE(access((dir / "real.rec").c_str(), F_OK), 0);
    struct stat st {};
    EXPECT_EQ(lstat((dir / "r.rec").c_str(), &st), 0);
    EXPECT_TRUE(hidden(dir.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Unnamed, HostFilesMade, testing::Values(false));
INSTANTIATE_TEST_SUITE_P(TemporaryName, HostFilesMade, testing::Values(true));

// A temporary name that a live program holds locked is not taken for one a
// killed program left, however old.
TEST(HostFilesAbandoned, OnlyUnheldTemporariesGo)
{
    zelvtest::TempDir dir("host-files");
    put(dir / ".out.txt.Abc123", "left");
    put(dir / ".out.txt.Held00", "live");
    put(dir / ".other.txt.Abc123", "another output's");
    int held = open((dir / ".out.txt.Held00").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    hostio::OutputFile out;
    std::string err;
    ASSERT_TRUE(out.open(dir / "out.txt", err)) << err;
    out.discard();
    close(held);
    EXPECT_NE(access((dir / ".out.txt.Abc123").c_str(), F_OK), 0);
    EXPECT_EQ(access((dir / ".out.txt.Held00").c_str(), F_OK), 0);
    EXPECT_EQ(access((dir / ".other.txt.Abc123").c_str(), F_OK), 0);
}

} // namespace
