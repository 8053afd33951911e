// A shell at work for tests of its commands: a folder of its own, a window layer with core's engine
// (or one the test makes), a host that records what the shell asked of it, the lines the shell would
// print as errors, and the bridge the page calls through.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/db/formats/program_version.hpp"
#include "app/opening/open_in_window.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "shell/app_context.hpp"
#include "shell/app_window_layer.hpp"
#include "shell/bridge/command_bridge.hpp"
#include "shell/calls/reply_testing.hpp"
#include "shell/recording_window_host_testing.hpp"
#include "shell/shell.hpp"

namespace velk::shell::testing {

class ShellAtWork : public ::testing::Test {
 protected:
  explicit ShellAtWork(app::EngineFactory make_engine = {})
      : layer{std::string(core::db::program_version), {}, std::move(make_engine)} {}

  ReadReply call(std::string_view name, const Arg& args = Arg::object(), std::string_view label = "main") {
    return read_reply(bridge.call_text(label, name, args.text()));
  }
  // A call whose arguments are given as the page would write them, for texts an Arg cannot hold (a
  // repeated key, a wrong type).
  ReadReply call_text(std::string_view name, std::string_view args, std::string_view label = "main") {
    return read_reply(bridge.call_text(label, name, args));
  }
  ReadReply execute(const Arg& command, std::string_view label = "main") {
    return call("execute", {{"command", command}}, label);
  }

  // Removed last, after the window layer below has stopped the backups written into it.
  core::testing::TestFolder folder;
  AppContext context = generate_context();
  AppWindowLayer layer;
  RecordingWindowHost host;
  std::vector<std::string> error_lines;
  Shell shell{context, layer, host, [this](std::string_view line) { error_lines.emplace_back(line); }};
  CommandBridge bridge{shell};
};

}  // namespace velk::shell::testing
