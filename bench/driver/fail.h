// How the driver gives up on a client run or on the whole benchmark.
#pragma once

#include <stdexcept>
#include <string>

namespace bench {

// The message says what did not happen; a failed client run is reported and its logs kept.
[[noreturn]] inline void Fail(const std::string& message) { throw std::runtime_error(message); }

}  // namespace bench
