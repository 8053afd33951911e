// The last word of a fault nothing caught: its line goes to the journal before the process ends.
#include "shell/panic_hook.hpp"

#include <cxxabi.h>

#include <cassert>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <typeinfo>

namespace velk::shell {
namespace {

// std::terminate takes a plain function, so the note it reaches has to live in one slot of the
// process; PanicHook is its only writer.
struct Slot {
  std::mutex lock;
  std::function<void(std::string_view)> note;
  std::terminate_handler previous = nullptr;
};

Slot& slot() {
  static Slot one;
  return one;
}

std::string type_name(const std::type_info* type) {
  if (type == nullptr) return "an unknown exception";
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? name.get() : type->name();
}

[[noreturn]] void on_terminate() {
  // A fault inside the note itself ends the process at once instead of coming back here.
  static thread_local bool inside = false;
  if (inside) std::abort();
  inside = true;
  std::function<void(std::string_view)> note;
  std::terminate_handler previous = nullptr;
  {
    Slot& s = slot();
    std::lock_guard held(s.lock);
    note = s.note;
    previous = s.previous;
  }
  if (note) note(panic_line(std::current_exception()));
  if (previous != nullptr) previous();
  std::abort();
}

}  // namespace

std::string panic_line(std::exception_ptr fault) {
  if (!fault) return "panic: terminate called without an active exception";
  try {
    std::rethrow_exception(fault);
  } catch (const std::exception& e) {
    return "panic: uncaught " + type_name(abi::__cxa_current_exception_type()) + ":\n" + e.what();
  } catch (...) {
    return "panic: uncaught " + type_name(abi::__cxa_current_exception_type());
  }
}

PanicHook::PanicHook(std::function<void(std::string_view)> note) {
  Slot& s = slot();
  std::lock_guard held(s.lock);
  assert(!s.note && "one panic hook at a time");
  s.note = std::move(note);
  previous_ = std::set_terminate(on_terminate);
  s.previous = previous_;
}

PanicHook::~PanicHook() {
  Slot& s = slot();
  std::lock_guard held(s.lock);
  std::set_terminate(previous_);
  s.note = nullptr;
  s.previous = nullptr;
}

}  // namespace velk::shell
