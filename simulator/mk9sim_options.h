#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "simulator/instrument_model.h"

namespace simulator {

// The command line of the standalone simulator mk9sim.
struct Mk9SimOptions {
  InstrumentConfig instrument;
  std::string linkPath;        // empty: no symbolic link
  std::string transcriptPath;  // empty: no transcript
  bool help = false;
};

struct Mk9SimParse {
  Mk9SimOptions options;
  std::string error;  // empty when the command line was understood
};

// Reads the arguments (without the program name).
Mk9SimParse ParseMk9SimOptions(const std::vector<std::string>& arguments);

// Reads one fault:
// KIND[,data][,skip=N][,count=N|all][,char=C][,keep=N][,gap=MS][,exp=SNN].
// Returns an error text, empty on success.
std::string ParseFault(std::string_view text, Fault& fault);

// The text of mk9sim --help.
extern const char* const kMk9SimHelp;

}  // namespace simulator
