/*
 * Turns an exception into report text, rethrowing it to recover its message or, failing that, its
 * type name.
 */
#include "Exception.h"

#if defined(__GLIBCXX__)
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#endif

namespace forms {

namespace {

std::string CurrentExceptionTypeName() {
#if defined(__GLIBCXX__)
  if (const std::type_info* type = abi::__cxa_current_exception_type()) {
    int status = 0;
    // The demangled name comes from malloc, hence free as the deleter.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type->name());
  }
#endif
  return {};
}

}  // namespace

std::string CurrentExceptionMessage(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    // Must run inside the handler, while the exception is current.
    const std::string type = CurrentExceptionTypeName();
    return type.empty() ? "Exception of unknown type" : "Exception of type " + type;
  }
}

std::string ReportText(const std::string& message) {
  // Unsigned, so a final UTF-8 byte such as 169 (the end of "é") compares above 46 and gets its
  // stop.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

}  // namespace forms
