// The engine a window works with: core's Engine behind the window's interface.
#include "app/opening/open_in_window.hpp"
#include "core/db/system_tables/meta.hpp"
#include "core/engine/engine.hpp"

namespace velk::app {
namespace {

class CoreWindowEngine final : public WindowEngine {
 public:
  explicit CoreWindowEngine(std::shared_ptr<core::engine::Engine> engine)
      : engine_(std::move(engine)), unfinished_(core::engine::settle_imports_at_opening(*engine_)) {}

  core::engine::Answer run(const core::access::Caller& caller, const core::protocol::Command& command) override {
    return core::engine::handle_request(*engine_, caller, command);
  }

  std::int32_t format_version() override {
    std::scoped_lock hold(engine_->mutex());
    return core::db::user_version(engine_->database.connection).value_or(0);
  }

  std::uint64_t latest_notice() override {
    std::scoped_lock hold(engine_->mutex());
    return engine_->notice_seq;
  }

  std::optional<std::string> stored_display_name() override {
    std::scoped_lock hold(engine_->mutex());
    auto name = core::db::meta_value(engine_->database.connection, "display_name");
    if (!name) return std::nullopt;
    return *name;
  }

  std::shared_ptr<core::engine::Engine> shared_engine() override { return engine_; }

  std::vector<core::schema_change::UnfinishedImport> unfinished_imports() override { return unfinished_; }

 private:
  // Shared with the sharing host, which runs desks' requests on it under the same lock.
  std::shared_ptr<core::engine::Engine> engine_;
  std::vector<core::schema_change::UnfinishedImport> unfinished_;
};

}  // namespace

EngineFactory core_engine_factory(std::function<void(std::string_view)> journal) {
  return [journal = std::move(journal)](
             core::db::Database db) -> velk::Expected<std::unique_ptr<WindowEngine>, core::value::CoreError> {
    core::engine::EngineHooks hooks;
    hooks.journal = journal;
    return std::make_unique<CoreWindowEngine>(core::engine::new_engine(std::move(db), {}, std::move(hooks)));
  };
}

}  // namespace velk::app
