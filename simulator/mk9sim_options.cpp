/*
 * Turns the command line into the settings the simulator runs with, and holds the text that
 * describes them. Arguments are taken in order, and each value passes through small readers that
 * return nullopt for text they cannot use in full. The option loop turns such a refusal into an
 * error message and stops at the first one. Fault descriptions are a small comma-separated
 * language of their own, parsed into a Fault that is appended to the instrument configuration.
 * Nothing here prints or exits: the caller looks at the error first, then at the help flag.
 */
#include "simulator/mk9sim_options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace simulator {

// The program prints this as it stands for --help. The defaults quoted here are not generated:
// they repeat the initializers of InstrumentConfig and Fault, in milliseconds where the fields
// hold microseconds (4000 for a measureTime of 4'000'000, 300 for a gap of 300'000), so a changed
// default must be changed in both places.
const char* const kMk9SimHelp =
    R"(Usage: mk9sim [OPTION]...
Simulated MK-9 / MK-9X spinner magnetometer on a pseudo-terminal.

mk9sim opens a pseudo-terminal and prints the path of its device as the
first line on standard output. Point TOSK9_COM1 (or TOSK9_COM2) at that path
(or at the --link path) and start a measuring or test program. The simulator
answers the single-character commands with 27-character lines (25 visible
characters, CR LF) at the pace of 4800 baud, 7 data bits, odd parity, 2 stop
bits. It runs until SIGINT or SIGTERM.

Options:
  --link PATH            also make PATH a symbolic link to the device; it is
                         removed at exit (an existing symbolic link there is
                         replaced, any other file is left alone and refused)
  --transcript FILE      log every command received ("<") and line sent (">")
                         to FILE, one entry per line with the time in ms
  --holder KIND          automatic (MK-9X, default) or standard (MK-9)
  --specimen X,Y,Z       magnetization of a specimen in A/m; repeat the option
                         for successive measuring cycles, which repeat in turn
                         (default 0.0123,-0.0045,0.0321)
  --range RANGE          range at start: auto (default), E-4L, E-4, E-3, E-2,
                         E-1, E+0, E+1, E+2, or the command letter I to P
  --seed N               seed of the noise (default 1)
  --noise FRACTION       largest noise of a reading as a fraction of the
                         specimen's modulus (default 0.002; 0 for none)
  --offsets D1,D2        offsets of the standard holder in A/m (default 0,0)
  --measure-ms MS        measuring time per holder position (default 4000)
  --reply-ms MS          time from a command to its answer (default 20)
  --correction-ms MS     duration of a correction after "C" (default 5000)
  --move-ms MS           holder move time for i, u, d, g, y (default 1000)
  --pacing on|off        send at the line's pace (default on) or each line
                         at once
  --digits blank|zero    write leading zeros and plus signs of readings and
                         exponents as blanks (default) or as "0" and "+"
  --fault FAULT          inject a fault (the option may be repeated):
                         KIND[,data][,skip=N][,count=N|all][,char=C]
                             [,keep=N][,gap=MS][,exp=SNN]
                         KIND silence (send nothing), partial (only the first
                         keep=N characters, default 26: no LF), garbage
                         (random characters), overflow (data line becomes
                         "Pn OVERFLOW"), wrong-position (column 2 becomes
                         char=C, default 0), slow (gap=MS between two
                         characters, default 300), exponent (the data
                         line's exponent becomes exp=SNN, default +99);
                         "data" limits the fault
                         to data lines; it passes skip=N lines (default 0),
                         then spoils count=N (default 1, "all" for every one)
  --help                 show this text and exit

Answers: R "** REMOTE", Q "** LOCAL", S "** STOP", A "** AUTO RANGE",
I..P "** RANGE E-04L" .. "** RANGE E 02", @ "** REPEAT", i u d g y "** O.K."
after the holder move, C "H1 CORRECTION RUNNING" then "H3 CORRECTION
COMPLETE" (standard holder: "** CALIBRATION O.K." at the end), a command
while measuring "** BUSY", any other printable character "** ILLEGAL
COMMAND"; X and F send nothing, blanks and control characters are ignored.
E measures positions 1, 2, 3 (automatic holder), 1..6 one position each
(automatic holder 1..3), each answered by a data line such as
"P1  12.34   3.21 E-03 A/m" after the measuring time. After @ the next start
repeats each position until X; the measurement under way is then finished.
)";

namespace {

// Accepts the text only if strtod uses it to the last character. The copy into a string supplies
// the terminating null that a view into the middle of "1,2,3" does not have.
std::optional<double> ReadNumber(std::string_view text) {
  std::string s(text);
  // Without this test an empty text would pass as 0: strtod would leave end at the start, which is
  // then also the end of the string.
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so a value left over from
  // an earlier call would look like a failure.
  errno = 0;
  double value = std::strtod(s.c_str(), &end);
  // The isfinite test is needed because strtod also reads "inf" and "nan" without an error.
  if (errno != 0 || end != s.c_str() + s.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The whole-number counterpart of ReadNumber, decimal only, with an inclusive lower bound. "12x"
// and "1.5" are refused because end stops before the end of the text, and a number too large for
// long long is refused through errno.
std::optional<long long> ReadWhole(std::string_view text, long long lowest) {
  std::string s(text);
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  long long value = std::strtoll(s.c_str(), &end, 10);
  if (errno != 0 || end != s.c_str() + s.size() || value < lowest) return std::nullopt;
  return value;
}

// Keeps empty parts: "a,,b" gives "a", "" and "b", and an empty text gives one empty part, so the
// result has at least one element. The parts are views into the caller's text and must not outlive
// it.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    auto at = text.find(separator);
    // When no separator is left, at is npos and substr takes the whole rest, which is the last
    // part.
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// Needs exactly count numbers. "1,2" is refused for a count of 3 by its size, and "1,2," splits
// into three parts but fails on the empty last one.
std::optional<std::vector<double>> ReadNumbers(std::string_view text, std::size_t count) {
  auto parts = Split(text, ',');
  if (parts.size() != count) return std::nullopt;
  std::vector<double> values;
  for (auto part : parts) {
    auto value = ReadNumber(part);
    if (!value) return std::nullopt;
    values.push_back(*value);
  }
  return values;
}

// The two levels of optional mean different things: an empty outer one is text that names no
// range, an empty inner one is the valid choice of auto range.
std::optional<std::optional<ManualRange>> ReadRange(std::string_view text) {
  // The inner type is spelled out because a plain nullopt would empty the outer optional and
  // report "auto" as an error.
  if (text == "auto") return std::optional<ManualRange>{};
  if (text.size() == 1) {
    if (auto range = ManualRangeForCommand(text[0])) return std::optional<ManualRange>{range};
    return std::nullopt;
  }
  // Must stay in the same order as kManualRanges, since the index found here selects the range
  // there: "E-3" is at index 2 and yields kManualRanges[2].
  static constexpr std::string_view kNames[] = {"E-4L", "E-4", "E-3", "E-2",
                                                "E-1",  "E+0", "E+1", "E+2"};
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    if (text == kNames[i]) return std::optional<ManualRange>{kManualRanges[i]};
  }
  return std::nullopt;
}

}  // namespace

// Returns an error text, empty on success. Settings are written straight into fault, so after an
// error it may be partly changed; fields not mentioned keep what the caller put there. For example
// "slow,data,skip=2,gap=50" lets two data lines pass and then spoils one with a pause of 50'000
// microseconds. A setting is accepted with any kind, and the last of repeated ones counts.
std::string ParseFault(std::string_view text, Fault& fault) {
  auto parts = Split(text, ',');
  std::string_view kind = parts.front();
  if (kind == "silence") {
    fault.kind = FaultKind::Silence;
  } else if (kind == "partial") {
    fault.kind = FaultKind::PartialLine;
  } else if (kind == "garbage") {
    fault.kind = FaultKind::Garbage;
  } else if (kind == "overflow") {
    fault.kind = FaultKind::Overflow;
  } else if (kind == "wrong-position") {
    fault.kind = FaultKind::WrongPosition;
  } else if (kind == "slow") {
    fault.kind = FaultKind::SlowCharacters;
  } else if (kind == "exponent") {
    fault.kind = FaultKind::Exponent;
  } else {
    return "unknown fault kind '" + std::string(kind) + "'";
  }
  for (std::size_t i = 1; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    if (part == "data") {
      fault.dataLinesOnly = true;
      continue;
    }
    // Splits at the first "=", so "char==" sets the character "=". A comma cannot be given, as it
    // has already separated the parts.
    auto eq = part.find('=');
    if (eq == std::string_view::npos) return "unknown fault setting '" + std::string(part) + "'";
    std::string_view key = part.substr(0, eq);
    std::string_view value = part.substr(eq + 1);
    if (key == "skip") {
      auto n = ReadWhole(value, 0);
      if (!n) return "skip needs a whole number of 0 or more";
      fault.skip = static_cast<int>(*n);
    } else if (key == "count") {
      // The only way to reach kEveryLine, which is negative: the lower bound of 1 below refuses a
      // typed -1.
      if (value == "all") {
        fault.count = Fault::kEveryLine;
      } else {
        auto n = ReadWhole(value, 1);
        if (!n) return "count needs a whole number of 1 or more, or all";
        fault.count = static_cast<int>(*n);
      }
    } else if (key == "char") {
      if (value.size() != 1) return "char needs one character";
      fault.positionChar = value[0];
    } else if (key == "keep") {
      auto n = ReadWhole(value, 0);
      // The bound is exclusive so that at least the last character of the line is held back.
      if (!n || *n >= static_cast<long long>(kLineLength)) return "keep needs 0 to 26";
      fault.keep = static_cast<std::size_t>(*n);
    } else if (key == "exp") {
      // The casts matter because isdigit is undefined for negative char values. "-05" passes, "+5"
      // and "005" do not.
      const bool signed2 = value.size() == 3 && (value[0] == '+' || value[0] == '-') &&
                           std::isdigit(static_cast<unsigned char>(value[1])) &&
                           std::isdigit(static_cast<unsigned char>(value[2]));
      if (!signed2) return "exp needs a sign and two digits";
      fault.exponent = std::string(value);
    } else if (key == "gap") {
      auto n = ReadWhole(value, 0);
      if (!n) return "gap needs milliseconds";
      fault.gap = *n * 1000;
    } else {
      return "unknown fault setting '" + std::string(key) + "'";
    }
  }
  return {};
}

// A repeated option overwrites the earlier value, except --specimen and --fault, which add to
// their lists.
Mk9SimParse ParseMk9SimOptions(const std::vector<std::string>& arguments) {
  Mk9SimParse result;
  Mk9SimOptions& o = result.options;
  InstrumentConfig& c = o.instrument;
  bool specimensGiven = false;
  // Returns a copy of the result with the error filled in, so the options read so far go along
  // with it.
  auto fail = [&result](std::string message) {
    result.error = std::move(message);
    return result;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& name = arguments[i];
    // Handled before a value is fetched, because this option has none. Parsing goes on, so a
    // mistake later on the line is still reported.
    if (name == "--help" || name == "-h") {
      o.help = true;
      continue;
    }
    if (i + 1 >= arguments.size()) {
      if (name.rfind("--", 0) == 0) return fail(name + " needs a value");
      return fail("unknown argument '" + name + "'");
    }
    // Takes the next argument whatever it looks like: "--link --help" makes "--help" the link
    // path.
    const std::string& value = arguments[++i];
    // Converts to the model's microseconds, so "20" stores 20'000. The target is left untouched
    // when the text is refused.
    auto milliseconds = [&](Micros& target) -> bool {
      auto n = ReadWhole(value, 0);
      if (!n) return false;
      target = *n * 1000;
      return true;
    };
    if (name == "--link") {
      o.linkPath = value;
    } else if (name == "--transcript") {
      o.transcriptPath = value;
    } else if (name == "--holder") {
      if (value == "automatic") {
        c.holder = HolderKind::Automatic;
      } else if (value == "standard") {
        c.holder = HolderKind::Standard;
      } else {
        return fail("--holder takes automatic or standard");
      }
    } else if (name == "--specimen") {
      auto v = ReadNumbers(value, 3);
      if (!v) return fail("--specimen takes X,Y,Z in A/m");
      // The first --specimen removes the built-in default vector; later ones are appended, and
      // their order is the order of the measuring cycles.
      if (!specimensGiven) c.specimens.clear();
      specimensGiven = true;
      c.specimens.push_back({(*v)[0], (*v)[1], (*v)[2]});
    } else if (name == "--range") {
      auto range = ReadRange(value);
      if (!range) return fail("--range takes auto, E-4L, E-4 ... E+2 or I ... P");
      // Strips the outer optional only; for "auto" this stores nullopt, which the configuration
      // takes as auto range.
      c.range = *range;
    } else if (name == "--seed") {
      auto n = ReadWhole(value, 0);
      // The upper limit keeps the conversion to 32 bits from silently changing the seed.
      if (!n || *n > 0xffffffffLL) return fail("--seed takes a whole number");
      c.seed = static_cast<std::uint32_t>(*n);
    } else if (name == "--noise") {
      auto n = ReadNumber(value);
      if (!n || *n < 0) return fail("--noise takes a fraction of 0 or more");
      c.noise = *n;
    } else if (name == "--offsets") {
      auto v = ReadNumbers(value, 2);
      if (!v) return fail("--offsets takes D1,D2 in A/m");
      c.offset1 = (*v)[0];
      c.offset2 = (*v)[1];
    } else if (name == "--measure-ms") {
      if (!milliseconds(c.measureTime)) return fail("--measure-ms takes milliseconds");
    } else if (name == "--reply-ms") {
      if (!milliseconds(c.replyDelay)) return fail("--reply-ms takes milliseconds");
    } else if (name == "--correction-ms") {
      if (!milliseconds(c.correctionTime)) return fail("--correction-ms takes milliseconds");
    } else if (name == "--move-ms") {
      if (!milliseconds(c.holderMoveTime)) return fail("--move-ms takes milliseconds");
    } else if (name == "--pacing") {
      if (value != "on" && value != "off") return fail("--pacing takes on or off");
      c.pacing = value == "on";
    } else if (name == "--digits") {
      if (value == "blank") {
        c.digits = DigitStyle::BlankLeading;
      } else if (value == "zero") {
        c.digits = DigitStyle::ZeroPadded;
      } else {
        return fail("--digits takes blank or zero");
      }
    } else if (name == "--fault") {
      // A new Fault for each option, so settings do not carry over from one --fault to the next.
      Fault fault;
      std::string error = ParseFault(value, fault);
      if (!error.empty()) return fail("--fault " + value + ": " + error);
      c.faults.push_back(fault);
    } else {
      return fail("unknown option '" + name + "'");
    }
  }
  return result;
}

}  // namespace simulator
