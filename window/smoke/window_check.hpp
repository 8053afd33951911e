// What every smoke check of the window does around its own probes: a data folder made afresh for the
// check, the real window program on it, a bound on a hang, and the verdict said.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "window/window_program.hpp"

namespace velk::window_smoke {

// A check's outcome: the name it speaks under ("keys smoke: …"), and its verdict, 1 until it passes.
struct Outcome {
  std::string_view name;
  int verdict = 1;
};

// Ends the check with `verdict`: says why, when there is a why, and closes the window.
void finish(Outcome& outcome, int verdict, const std::string& why);

// Runs the window program for the check, on a folder of its own ("/tmp/velk-keys-smoke-…"), and gives
// back the verdict. `set_up` runs once GTK is ready and gives the options the check's own hooks. A
// check that has not finished after three minutes fails.
int run_check(Outcome& outcome, char* program, const std::function<void(shell::WindowProgramOptions&)>& set_up);

}  // namespace velk::window_smoke
