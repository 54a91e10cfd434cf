#include "CommandLine.h"

#include <cstdio>
#include <cstdlib>

namespace hostio {

bool parseNumber(const std::string &s, uint64_t &out)
{
    bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    size_t i = hex ? 2 : 0;
    if (i == s.size())
        return false;
    uint64_t v = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        unsigned d;
        if (c >= '0' && c <= '9')
            d = unsigned(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            d = unsigned(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            d = unsigned(c - 'A' + 10);
        else
            return false;
        uint64_t base = hex ? 16 : 10;
        if (v > (UINT64_MAX - d) / base)
            return false;
        v = v * base + d;
    }
    out = v;
    return true;
}

bool parseNumberIn(const std::string &option, const std::string &s, uint64_t lo, uint64_t hi, uint64_t &out,
                   std::string &err)
{
    uint64_t v = 0;
    bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    bool digits = !s.empty() && s.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789", hex ? 2 : 0) ==
                                    std::string::npos;
    if (!digits) {
        err = option + ": \"" + s + "\" is not a number (decimal, or hexadecimal after 0x)";
        return false;
    }
    if (!parseNumber(s, v) || v < lo || v > hi) {
        err = option + ": " + s + " is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")";
        return false;
    }
    out = v;
    return true;
}

const char *const kNumbersHelp = "Numbers are decimal (010 is ten) or hexadecimal after 0x.";

namespace {

// The name the messages give: "--jobs", or the positional argument's own.
std::string shownName(const std::string &name)
{
    size_t comma = name.find(',');
    return comma == std::string::npos ? name : name.substr(0, comma);
}

template <class T>
CLI::Option *addNumberTo(CLI::App &app, const std::string &name, T &var, uint64_t lo, uint64_t hi,
                         const std::string &description)
{
    std::string shown = shownName(name);
    return app
        .add_option_function<std::string>(
            name,
            [&var, shown, lo, hi](const std::string &s) {
                std::string err;
                uint64_t v = 0;
                if (!parseNumberIn(shown, s, lo, hi, v, err))
                    throw CLI::ValidationError(err);
                var = static_cast<T>(v);
            },
            description)
        ->type_name("N");
}

} // namespace

std::string commandLineError(const CLI::ParseError &e)
{
    std::string what = e.what();
    if (e.get_name() != "ArgumentMismatch")
        return what;
    // "--NAME: 1 required TYPE missing", "NAME was given a disallowed flag override"
    static const std::string kMissing = " missing", kOverride = " was given a disallowed flag override";
    auto endsWith = [&](const std::string &tail) {
        return what.size() > tail.size() && what.compare(what.size() - tail.size(), tail.size(), tail) == 0;
    };
    size_t colon = what.find(": 1 required ");
    if (colon != std::string::npos && endsWith(kMissing))
        return what.substr(0, colon) + " needs a value";
    if (endsWith(kOverride)) {
        std::string name = what.substr(0, what.size() - kOverride.size());
        return (name.compare(0, 1, "-") == 0 ? name : "--" + name) + " takes no value";
    }
    return what;
}

int parseCommandLine(CLI::App &app, const char *prog, int argc, char **argv)
{
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        std::fprintf(stderr, "%s: %s\n", prog, commandLineError(e).c_str());
        return 2;
    }
    return -1;
}

CLI::Option *addNumber(CLI::App &app, const std::string &name, uint64_t &var, uint64_t lo, uint64_t hi,
                       const std::string &description)
{
    return addNumberTo(app, name, var, lo, hi, description);
}

CLI::Option *addNumber(CLI::App &app, const std::string &name, uint32_t &var, uint32_t lo, uint32_t hi,
                       const std::string &description)
{
    return addNumberTo(app, name, var, lo, hi, description);
}

CLI::Option *addSeconds(CLI::App &app, const std::string &name, double &var, double hi, const std::string &description)
{
    std::string shown = shownName(name);
    return app
        .add_option_function<std::string>(
            name,
            [&var, shown, hi](const std::string &s) {
                bool ok = !s.empty() && s.find_first_not_of("0123456789.") == std::string::npos &&
                          s.find('.') == s.rfind('.') && s != ".";
                double v = ok ? std::strtod(s.c_str(), nullptr) : 0;
                if (!ok)
                    throw CLI::ValidationError(shown + ": \"" + s + "\" is not a number of seconds (such as 60 or 0.5)");
                if (!(v > 0) || v > hi)
                    throw CLI::ValidationError(shown + ": " + s + " is out of range (more than 0 and at most " +
                                               std::to_string(static_cast<long long>(hi)) + " seconds)");
                var = v;
            },
            description)
        ->type_name("SECONDS");
}

} // namespace hostio
