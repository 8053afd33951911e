// The engine cases shared with the page: each case's setup and steps run through the engine on a
// real database file, and every step answers, fails and publishes as the case says. The page's
// in-browser engine runs the same table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "core/db/files/create_database.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/engine/engine.hpp"
#include "core/json/parsed_testing.hpp"
#include "core/json/parsed_value.hpp"
#include "core/protocol/command.hpp"
#include "core/protocol/command_catalogue.hpp"

namespace velk::core::engine {
namespace shared_engine_cases_test {

using json::Content;
using json::road_checks::Read;

// The file's texts with {every command} spelt out as the reader lists the names it knows, so a
// command added to the table needs no edit here.
std::string with_every_command(std::string text) {
  std::string names;
  for (const std::string_view name : protocol::command_names) {
    names += (names.empty() ? "`" : ", `") + std::string(name) + "`";
  }
  const std::string_view mark = "{every command}";
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + names.size())) {
    text.replace(at, mark.size(), names);
  }
  return text;
}

Read read_engine_cases() {
  // CTest names the source folder in the environment, so no object holds the path of one clone.
  const char* top = std::getenv("VELK_SOURCE_DIR");
  std::ifstream in(std::string(top ? top : ".") + "/testdata/engine/cases.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  auto content = json::parsed_value_from_text(with_every_command(text.str()));
  if (!content) ADD_FAILURE() << "engine cases.json: " << content.error().message;
  return content ? Read(std::move(*content)) : Read();
}

// The value with every member named in `aside` (a name, or the holder's name, a slash and a name)
// made "*", at any depth.
Content set_aside(const Content& value, const std::set<std::string>& aside, const std::string& holder = {}) {
  if (const auto* seq = std::get_if<Content::Seq>(&value.node)) {
    Content::Seq out;
    for (const Content& item : *seq) out.push_back(set_aside(item, aside, holder));
    return Content{std::move(out)};
  }
  if (const auto* map = std::get_if<Content::Map>(&value.node)) {
    Content::Map out;
    for (const auto& member : *map) {
      const bool hidden = aside.contains(member.first) || aside.contains(holder + "/" + member.first);
      out.push_back({member.first, hidden ? Content{std::string("*")} : set_aside(member.second, aside, member.first)});
    }
    return Content{std::move(out)};
  }
  return value;
}

// Runs one case against a fresh database: the owner at this computer, a colleague signed in.
class CaseRun {
 public:
  explicit CaseRun(const std::set<std::string>& aside) : aside_(aside) {
    auto db = create_database_file(folder_ / "cases.vlk", "My Database");
    if (!db) {
      ADD_FAILURE() << db.error().text();
      return;
    }
    EngineHooks hooks;
    hooks.journal = [](std::string_view) {};
    engine_ =
        new_engine(std::move(*db), EngineClock{[] { return MonoClock::now(); }, [] { return std::int64_t{20000}; }},
                   std::move(hooks));
  }

  bool ready() const { return engine_ != nullptr; }

  Read send(const Caller& who, const Content& command) {
    return json::road_checks::parsed(handle_request_text(*engine_, who, json::content_text(command)));
  }

  const Caller& owner() const { return owner_; }

  Read by_owner(const Content& command) { return send(owner_, command); }

  // The colleague's account is made the first time a case needs it.
  Read by_colleague(const Content& command) {
    if (!colleague_) {
      const Read made = by_owner(
          json::road_checks::parsed(
              R"({"command":"create_user","args":{"login":"mo","display_name":"Mo Colleague","password":"a long password","role":"Administrator"}})")
              .content());
      EXPECT_EQ(made["response"], "user_id") << made;
      colleague_ = Caller{"Mo Colleague", static_cast<std::int64_t>(made["data"].whole()), true, false};
    }
    return send(*colleague_, command);
  }

  // The account a case's steps are signed in with, made after the owner's setup: one holding the
  // role User, or with "administrator" one holding the role Administrator.
  Caller signed_in(std::string_view as) {
    const bool admin = as == "administrator";
    const std::string name = admin ? "Ada Admin" : "Uma User";
    const std::string request = R"({"command":"create_user","args":{"login":")" + std::string(admin ? "ada" : "uma") +
                                R"(","display_name":")" + name + R"(","password":"a long password","role":")" +
                                std::string(admin ? "Administrator" : "User") + R"("}})";
    const Read made = by_owner(json::road_checks::parsed(request).content());
    EXPECT_EQ(made["response"], "user_id") << made;
    return Caller{name, static_cast<std::int64_t>(made["data"].whole()), admin, false};
  }

  // The mark of the person who acts: one signed in with an account is numbered on their own.
  std::uint64_t high(const Caller& who) {
    return send(who, json::road_checks::parsed(R"({"command":"catch_up","args":{"seen":0}})").content())["data"]["high"]
        .whole();
  }

  // The notices as the person who acted reads them: they are the one who would be told.
  Read notices_since(const Caller& who, std::uint64_t seen) {
    const std::string request = R"({"command":"catch_up","args":{"seen":)" + std::to_string(seen) + "}}";
    return Read(
        set_aside(send(who, json::road_checks::parsed(request).content())["data"]["notices"].content(), aside_));
  }

  Read aside(const Read& answer) const { return Read(set_aside(answer.content(), aside_)); }

 private:
  testing::TestFolder folder_;
  std::set<std::string> aside_;
  std::unique_ptr<Engine> engine_;
  Caller owner_{"Local user", 0, false, true};
  std::optional<Caller> colleague_;
};

TEST(SharedEngineCases, EveryStepAnswersAsTheTableSays) {
  const Read all = read_engine_cases();
  ASSERT_FALSE(all["cases"].empty());
  for (const Read& c : all["cases"].items()) {
    const std::string name = c["name"].str();
    SCOPED_TRACE(name);
    std::set<std::string> aside;
    for (const Read& a : c["aside"].items()) aside.insert(a.str());
    CaseRun run(aside);
    ASSERT_TRUE(run.ready());
    for (const Read& s : c["setup"].items()) {
      const Read got =
          s.contains("colleague") ? run.by_colleague(s["colleague"].content()) : run.by_owner(s["command"].content());
      ASSERT_FALSE(got.contains("error")) << "setup: " << got;
    }
    const std::optional<Caller> as_user =
        c.contains("as") ? std::optional<Caller>(run.signed_in(c["as"].str())) : std::nullopt;
    int n = 0;
    for (const Read& s : c["steps"].items()) {
      ++n;
      // A step that says `by` owner is the owner's, amid the account's.
      const bool owners = s.contains("by") && s["by"].str() == "owner";
      const Caller& who = as_user && !owners ? *as_user : run.owner();
      const std::uint64_t seen = s.contains("notices") ? run.high(who) : 0;
      const Read got = run.aside(run.send(who, s["command"].content()));
      const Read expected = s.contains("error") ? s["error"] : s["answer"];
      EXPECT_EQ(got, expected) << "step " << n << " (" << s["command"]["command"].str() << ")";
      if (s.contains("notices")) {
        EXPECT_EQ(run.notices_since(who, seen), s["notices"]) << "notices of step " << n;
      }
    }
  }
}

}  // namespace shared_engine_cases_test
}  // namespace velk::core::engine
