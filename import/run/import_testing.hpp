// A real engine as an import target that counts what it is sent and can refuse chosen commands,
// and a fixture that writes files beside its database (tests only).
#pragma once

#include <algorithm>
#include <fstream>
#include <functional>

#include "core/engine/engine_testing.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/catalogue/table_rows.hpp"
#include "import/run/import_run.hpp"

namespace velk::import::testing {

using core::protocol::CommandKind;
namespace kinds = core::protocol::kinds;

// The engine as a target that counts what it is sent and can refuse chosen commands.
class EngineTarget final : public CommandTarget {
 public:
  explicit EngineTarget(core::engine::Engine& engine) : engine_(engine) {}
  TargetAnswer run_command(const core::access::Caller& caller, const core::protocol::Command& command) override {
    sent.push_back(command.kind());
    if (command.kind() == kinds::commit_edit && command.args<kinds::commit_edit>().rehearse) ++rehearsals;
    if (refuse) {
      if (auto refusal = refuse(command)) return std::unexpected(*refusal);
    }
    return core::engine::handle_request(engine_, caller, command);
  }
  std::optional<std::uint64_t> request_limit() const override { return limit; }

  std::function<std::optional<core::value::CommandError>(const core::protocol::Command&)> refuse;
  std::optional<std::uint64_t> limit;
  std::vector<CommandKind> sent;
  std::size_t count(CommandKind kind) const { return std::count(sent.begin(), sent.end(), kind); }
  // The commits sent to be made, apart from those a check sent to be tried and taken back.
  std::size_t rehearsals = 0;
  std::size_t commits() const { return count(kinds::commit_edit) - rehearsals; }

 private:
  core::engine::Engine& engine_;
};

struct ImportRun : core::testing::EngineFixture {
  std::unique_ptr<EngineTarget> target;
  void SetUp() override {
    EngineFixture::SetUp();
    target = std::make_unique<EngineTarget>(*engine);
  }
  std::filesystem::path write(const std::string& name, const std::string& text) {
    const auto path = folder / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  ImportPlan planned(const std::filesystem::path& path) {
    auto preview = preview_import(path, {});
    EXPECT_TRUE(preview) << import_error_text(preview.error());
    return preview->plan;
  }
  std::int64_t count(const std::string& sql) {
    return engine->database.connection.first_int64(sql).value().value_or(-1);
  }
  std::vector<std::string> tables() {
    auto answer = core::engine::handle_request(*engine, core::testing::full_caller,
                                               core::protocol::Command::make<kinds::list_tables>());
    std::vector<std::string> names;
    for (const auto& t : answer->data<core::protocol::ResponseKind::tables>()) names.push_back(t.display_name);
    return names;
  }
};

}  // namespace velk::import::testing
