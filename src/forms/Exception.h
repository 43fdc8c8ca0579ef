// Exceptions the library raises, and the text the default report shows for any exception.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace forms {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

class EOutOfResources : public Exception {
 public:
  using Exception::Exception;
};

class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};

// The message of the exception in flight, whatever its type.
std::string CurrentExceptionMessage(std::exception_ptr error);

// The report's text: a full stop is appended when the last character's code is above that of
// the full stop itself, so messages ending in a letter get one and "Done." or "(x)" do not.
std::string ReportText(const std::string& message);

}  // namespace forms
