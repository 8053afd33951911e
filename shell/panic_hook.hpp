// The last word of a fault nothing caught: its line goes to the journal before the process ends.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace velk::shell {

// "panic: " and what is known of the fault: the exception's type and message, when there is one.
std::string panic_line(std::exception_ptr fault);

// While it lives, a fault that reaches std::terminate on any thread first hands its panic line to
// `note`, then goes on to the handler that was installed before (which prints it and aborts).
// One at a time: the terminate handler is the process's own, so it can only reach `note` through
// the one slot this class keeps; a second hook while one lives is refused by an assertion.
class PanicHook {
 public:
  explicit PanicHook(std::function<void(std::string_view)> note);
  ~PanicHook();
  PanicHook(const PanicHook&) = delete;
  PanicHook& operator=(const PanicHook&) = delete;

 private:
  std::terminate_handler previous_;
};

}  // namespace velk::shell
