// What every smoke check of the window does around its own probes: a data folder made afresh for the
// check, the real window program on it, a bound on a hang, and the verdict said.
#pragma once

#include <functional>
#include <optional>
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

// The page's own calls a check's scripts use, put before each script by `call_script`:
// run(command, args) sends a command through the real bridge and answers its data, throwing on a
// refusal; wait(find, what) answers what find() finds within a minute, or throws "the page shows no …".
inline constexpr std::string_view page_calls = R"JS(
const run = async (command, args) => {
  const answer = await window.__velkShell.invoke('execute', { command: { command, args } });
  if (answer.response === 'error') throw new Error(command + ': ' + JSON.stringify(answer));
  return answer.data;
};
const wait = async (find, what) => {
  for (let i = 0; i < 600; i++) {
    const got = find();
    if (got) return got;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error('the page shows no ' + what);
};
)JS";

// Runs `script` in the page after `page_calls`, as the body of an async function; `then` gets `data`.
void call_script(WebKitWebView* view, std::string_view script, GAsyncReadyCallback then, void* data);

// A page script's answer as text, at the end of its call. A script that failed finishes the check,
// saying `failing` and the script's own error, and answers nothing.
std::optional<std::string> script_answer(Outcome& outcome, GObject* source, GAsyncResult* result,
                                         std::string_view failing);

}  // namespace velk::window_smoke
