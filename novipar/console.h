#pragma once

#include <ostream>

namespace novipar {

// The two output streams: listing, "Found" lines and usage text go to out; banner,
// prompts and errors go to err.
struct Console {
  std::ostream& out;
  std::ostream& err;
};

// What ends a run early: the exit code, or nothing when the run goes on.
using ExitCode = int;

inline constexpr ExitCode exitSuccess = 0;
inline constexpr ExitCode exitPutenvError = 252;
inline constexpr ExitCode exitMapSyntaxError = 253;
inline constexpr ExitCode exitNoPciBios = 254;
inline constexpr ExitCode exitOutOfMemory = 255;

}  // namespace novipar
