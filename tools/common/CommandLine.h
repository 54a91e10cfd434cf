// The host programs' command lines: one line on standard error for a bad
// one, and number options read as the NAND model's fault options are
// (parseNumber): decimal or 0x hexadecimal, never octal or with a sign,
// and a value outside the option's range refused with the range in plain
// numbers. An option not understood is named, an option that takes one
// value, or a flag, is refused when given twice, a flag when given a value, a
// file name when empty. The usage line of --help names the program.
#ifndef TOOLS_COMMON_CLINUMBERS_H
#define TOOLS_COMMON_CLINUMBERS_H

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>

namespace hostio {

// Parses argv through app, named prog: -1 to go on, else the exit status (0
// after --help, printed; 2 for a bad command line, "prog: why" printed on
// standard error).
int parseCommandLine(CLI::App &app, const char *prog, int argc, char **argv);

// Parses argv through app: empty when it was taken, else the line for a bad
// command line. The parser's own text, except that an option it does not
// know reads "-x: unknown option" (before any other fault of the line), an
// option given without its value "--NAME needs a value" ("needs a file name"
// for addFile's), a flag given one (in any form, --quiet=true as well)
// "--NAME takes no value", and an option of one value, or a flag, given twice
// "--NAME given twice".
// --help throws CLI::CallForHelp.
std::string parseArguments(CLI::App &app, int argc, char **argv);

// A number of the command line: decimal digits (leading zeros allowed, no
// octal), or 0x and hexadecimal digits; no sign, no spaces. false when s is not
// one or does not fit in 64 bits.
bool parseNumber(const std::string &s, uint64_t &out);
// Whether s is written as a number (digits, or 0x and hexadecimal digits),
// whether or not it fits in 64 bits.
bool isNumberText(const std::string &s);
// The same for the value of option, between lo and hi; false with one line in
// err that names the option and, for a number out of range, the range.
bool parseNumberIn(const std::string &option, const std::string &s, uint64_t lo, uint64_t hi, uint64_t &out,
                   std::string &err);

// What --help says about numbers.
extern const char *const kNumbersHelp;

// An option (or positional argument) taking one number from lo to hi into var.
CLI::Option *addNumber(CLI::App &app, const std::string &name, uint64_t &var, uint64_t lo, uint64_t hi,
                       const std::string &description);
CLI::Option *addNumber(CLI::App &app, const std::string &name, uint32_t &var, uint32_t lo, uint32_t hi,
                       const std::string &description);

// An option taking a whole number of seconds from 1 to hi, written as every
// other number (90, 0x5A).
CLI::Option *addSeconds(CLI::App &app, const std::string &name, double &var, uint32_t hi,
                        const std::string &description);

// An option (or positional argument) naming a file into var; an empty name is
// refused, and so is the option without one ("--record needs a file name").
CLI::Option *addFile(CLI::App &app, const std::string &name, std::string &var, const std::string &description);

} // namespace hostio

#endif
