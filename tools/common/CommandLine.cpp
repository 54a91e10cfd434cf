#include "CommandLine.h"

#include "SimFaults.h"

#include <cstdio>
#include <cstdlib>

namespace hostio {

const char *const kNumbersHelp = "Numbers are decimal (010 is ten) or hexadecimal after 0x.";

namespace {

// The name the messages give: "--jobs", or the positional argument's own.
std::string shownName(const std::string &name)
{
    size_t comma = name.find(',');
    return comma == std::string::npos ? name : name.substr(0, comma);
}

} // namespace

namespace {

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
                if (!sim::parseNumberIn(shown, s, lo, hi, v, err))
                    throw CLI::ValidationError(err);
                var = static_cast<T>(v);
            },
            description)
        ->type_name("N");
}

} // namespace

int parseCommandLine(CLI::App &app, const char *prog, int argc, char **argv)
{
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        std::fprintf(stderr, "%s: %s\n", prog, e.what());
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
