// The console's formatted-output engine: a format text and its arguments.
//
// Input: up to 16 argument words and strings, then the format text. The
// argument each conversion consumes is given the kind the engine's grammar
// says it reads ('*' an int, 's' a string, the numeric conversions a word),
// so that a fault found is the engine's, not a wrong argument list's. Fills
// are bounded to keep one input short; every other value is the input's.
#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "SocRig.h"
#include "ZelvNonOS_UART.h"

namespace {

constexpr int kMaxArgs = 16;
constexpr long kMaxFill = 4096;       // one field
constexpr long kMaxTotalFill = 65536; // the whole format

enum Kind { Int, Width, Str, Word };

bool isDigit(char c) { return c >= '0' && c <= '9'; }

long readNumber(const char *&p)
{
    long v = 0;
    while (isDigit(*p)) {
        if (v <= kMaxTotalFill)
            v = v * 10 + (*p - '0');
        p++;
    }
    return v;
}

// The argument kinds the format consumes, in order, and the fill it asks for
// from the format text itself. false when it needs more than kMaxArgs.
bool scanFormat(const char *p, std::vector<Kind> &kinds, long &fill)
{
    fill = 0;
    while (*p) {
        if (*p++ != '%')
            continue;
        if (*p == '-')
            p++;
        if (*p == '0' || *p == '.')
            p++;
        if (*p == '*') {
            kinds.push_back(Width);
            p++;
        } else if (isDigit(*p)) {
            fill += readNumber(p);
        }
        if (*p == '.') {
            p++;
            if (*p == '*') {
                kinds.push_back(Int);
                p++;
            } else if (isDigit(*p)) {
                (void)readNumber(p);
            }
        }
        if (*p == '#')
            p++;
        if (*p == 'l')
            p++;
        char c = *p;
        if (c == '\0')
            break;
        p++;
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
        if (c == 's')
            kinds.push_back(Str);
        else if (c == 'c' || c == 'd' || c == 'u' || c == 'l' || c == 'o' || c == 'x' || c == 'p')
            kinds.push_back(Word);
    }
    return kinds.size() <= (size_t)kMaxArgs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    UINT32 words[kMaxArgs];
    std::string strings[kMaxArgs];
    for (int i = 0; i < kMaxArgs; i++) {
        words[i] = in.ConsumeIntegral<UINT32>();
        strings[i] = in.ConsumeRandomLengthString(64);
    }
    std::string format = in.ConsumeRemainingBytesAsString();
    format = format.c_str();   // the text up to its first zero

    std::vector<Kind> kinds;
    long fill = 0;
    if (!scanFormat(format.c_str(), kinds, fill) || fill > kMaxTotalFill)
        return -1;

    UINT32 args[kMaxArgs] = {};
    for (size_t i = 0; i < kinds.size(); i++) {
        switch (kinds[i]) {
        case Width: {
            // Any negative width and any precision is cheap; a positive width is bounded.
            INT32 w = (INT32)words[i];
            if (w > kMaxFill)
                w %= (INT32)kMaxFill;
            fill += w > 0 ? w : 0;
            args[i] = (UINT32)w;
            break;
        }
        case Int:
        case Word:
            args[i] = words[i];
            break;
        case Str:
            // A zero word stands for a null string.
            args[i] = words[i] == 0 ? 0 : (UINT32)(uintptr_t)strings[i].c_str();
            break;
        }
    }
    if (fill > kMaxTotalFill)
        return -1;

    static zelvtest::SocRig rig(0);   // no access budget: the console only writes
    rig.soc.clearTranscript();        // one model serves every input: keep only this one's output
    sim::RunEnd end = rig.run([&] {
        ZelvNonOS_UartPrintf(format.c_str(), args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7],
                             args[8], args[9], args[10], args[11], args[12], args[13], args[14], args[15]);
    });
    if (end != sim::RunEnd::None)
        __builtin_trap();
    return 0;
}
