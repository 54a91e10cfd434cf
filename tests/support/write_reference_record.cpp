// Writes the reference job's result record (ReferenceRecord.h), the 68 bytes
// as the firmware leaves them, to the file named on the command line.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "ReferenceRecord.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1], tmp = path + ".tmp";
    std::FILE *f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], tmp.c_str(), std::strerror(errno));
        return 1;
    }
    const ZELV_FWPROG_RESULT_s &r = zelvtest::kReferenceRecord;
    bool ok = std::fwrite(&r, sizeof r, 1, f) == 1;
    int err = ok ? 0 : errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], path.c_str(), std::strerror(err));
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
