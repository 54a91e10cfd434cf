#include "CommandLine.h"

#include "HostFiles.h"

#include <cstdio>

namespace hostio {

bool isNumberText(const std::string &s)
{
    bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    return !s.empty() &&
           s.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789", hex ? 2 : 0) == std::string::npos;
}

bool parseNumber(const std::string &s, uint64_t &out)
{
    if (!isNumberText(s))
        return false;
    bool hex = s.size() > 2 && (s[1] == 'x' || s[1] == 'X');
    uint64_t base = hex ? 16 : 10, v = 0;
    for (size_t i = hex ? 2 : 0; i < s.size(); ++i) {
        char c = s[i];
        unsigned d = c <= '9' ? unsigned(c - '0') : c <= 'F' ? unsigned(c - 'A' + 10) : unsigned(c - 'a' + 10);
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
    if (!isNumberText(s)) {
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

// An option of one value whose text check turns into var, or throws the line
// that says why not.
template <class T, class Check>
CLI::Option *addChecked(CLI::App &app, const std::string &name, T &var, const std::string &description, Check check)
{
    std::string shown = shownName(name);
    return app.add_option_function<std::string>(
        name,
        [&var, shown, check](const std::string &s) {
            std::string err;
            if (!check(shown, s, var, err))
                throw CLI::ValidationError(err);
        },
        description);
}

template <class T>
CLI::Option *addNumberTo(CLI::App &app, const std::string &name, T &var, uint64_t lo, uint64_t hi,
                         const std::string &description)
{
    return addChecked(app, name, var, description,
                      [lo, hi](const std::string &shown, const std::string &s, T &v, std::string &err) {
                          uint64_t n = 0;
                          if (!parseNumberIn(shown, s, lo, hi, n, err))
                              return false;
                          v = static_cast<T>(n);
                          return true;
                      })
        ->type_name("N");
}

// The parser's text for a bad command line, in the plain words the header
// gives.
std::string commandLineError(const CLI::ParseError &e)
{
    std::string what = e.what();
    if (e.get_name() != "ArgumentMismatch")
        return what;
    // "--NAME: 1 required TYPE missing", "NAME was given a disallowed flag override",
    // "--NAME: At Most 1 required but received N"
    static const std::string kMissing = " missing", kOverride = " was given a disallowed flag override",
                             kTwice = ": At Most 1 required but received ";
    auto endsWith = [&](const std::string &tail) {
        return what.size() > tail.size() && what.compare(what.size() - tail.size(), tail.size(), tail) == 0;
    };
    size_t colon = what.find(": 1 required ");
    if (colon != std::string::npos && endsWith(kMissing))
        return what.substr(0, colon) + (endsWith(" FILE" + kMissing) ? " needs a file name" : " needs a value");
    if (endsWith(kOverride)) {
        std::string name = what.substr(0, what.size() - kOverride.size());
        return (name.compare(0, 1, "-") == 0 ? name : "--" + name) + " takes no value";
    }
    size_t twice = what.find(kTwice);
    if (twice != std::string::npos)
        return what.substr(0, twice) + " given twice";
    return what;
}

// The first argument the parser took for an option and found none of that
// name for ("-x", "--versoin", "-flash.nand"), or empty. Arguments after "--"
// and numbers ("-5", read as a value) are not options.
std::string unknownOption(const CLI::App &app)
{
    for (const std::string &a : app.remaining()) {
        if (a == "--")
            break;
        std::string name, value;
        if (CLI::detail::split_long(a, name, value) ||
            (CLI::detail::split_short(a, name, value) && !(name[0] >= '0' && name[0] <= '9')))
            return a;
    }
    return "";
}

// The first flag given more than once ("--quiet --quiet"), or null.
const CLI::Option *flagGivenTwice(const CLI::App &app)
{
    for (const CLI::Option *o : app.get_options())
        if (o != app.get_help_ptr() && o->get_expected_max() == 0 && o->count() > 1)
            return o;
    return nullptr;
}

} // namespace

std::string parseArguments(CLI::App &app, int argc, char **argv)
{
    // "--FLAG=VALUE": the parser takes some values for a flag (--quiet=false,
    // or the flag's own value even where others are refused); none is taken.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--")
            break;
        size_t eq = a.find('=');
        if (a.compare(0, 2, "--") != 0 || eq == std::string::npos)
            continue;
        const CLI::Option *o = app.get_option_no_throw(a.substr(0, eq));
        if (o && o->get_expected_max() == 0)
            return a.substr(0, eq) + " takes no value";
    }
    std::string err;
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success))
            throw;   // --help
        err = commandLineError(e);
    }
    // An option not understood is named before anything the parser found
    // missing without it ("-x PAYLOAD": not "payload is required").
    std::string unknown = unknownOption(app);
    if (!unknown.empty())
        return printableName(unknown) + ": unknown option";
    if (err.empty())
        if (const CLI::Option *o = flagGivenTwice(app))
            return o->get_name() + " given twice";
    return err;
}

int parseCommandLine(CLI::App &app, const char *prog, int argc, char **argv)
{
    // The usage line names the program as every message does, not the path
    // it was started by.
    app.name(prog);
    std::string err;
    try {
        err = parseArguments(app, argc, argv);
    } catch (const CLI::ParseError &e) {
        return app.exit(e);
    }
    if (err.empty())
        return -1;
    std::fprintf(stderr, "%s: %s\n", prog, err.c_str());
    return 2;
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

CLI::Option *addSeconds(CLI::App &app, const std::string &name, double &var, uint32_t hi,
                        const std::string &description)
{
    return addChecked(app, name, var, description,
                      [hi](const std::string &shown, const std::string &s, double &v, std::string &err) {
                          uint64_t n = 0;
                          if (!isNumberText(s)) {
                              err = shown + ": \"" + s + "\" is not a number of seconds (such as 60 or 0x3C)";
                              return false;
                          }
                          if (!parseNumberIn(shown, s, 1, hi, n, err))
                              return false;
                          v = static_cast<double>(n);
                          return true;
                      })
        ->type_name("SECONDS");
}

CLI::Option *addFile(CLI::App &app, const std::string &name, std::string &var, const std::string &description)
{
    return addChecked(app, name, var, description,
                      [](const std::string &shown, const std::string &s, std::string &v, std::string &err) {
                          if (s.empty()) {
                              err = shown + " needs a file name";
                              return false;
                          }
                          v = s;
                          return true;
                      })
        ->type_name("FILE");
}

} // namespace hostio
