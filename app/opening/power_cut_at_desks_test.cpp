// Desks saving over TLS into a window that shares its database, the power cut at each write or sync
// of the host's file in turn: every save a desk was answered for that a synced checkpoint covered is
// there after, the file reads whole and its own log is never set aside.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/opening/open_in_window.hpp"
#include "app/opening/opening_testing.hpp"
#include "core/db/files/create_database.hpp"
#include "core/db/files/faulty_files_testing.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/engine/lived_in_testing.hpp"
#include "core/protocol/command_json.hpp"
#include "net/desk/desk_pairing.hpp"
#include "net/host/hidden_designs_host_testing.hpp"
#include "net/host/host_state.hpp"

namespace velk::app {
namespace power_cut_at_desks_test {

namespace fs = std::filesystem;
namespace t = velk::core::testing;

using testing::ann;
using testing::insert_request;

constexpr int desks = 3;
constexpr int saves = 2;  // by each desk
// A cut at every few writes or syncs: the saves' writes are alike from one to the next.
constexpr int stride = 5;

TEST(PowerCutAtDesks, EverySaveADeskWasAnsweredForThatTheDiskKeptIsThereAfter) {
  t::TestFolder folder;
  const fs::path db = folder / "Shop.vlk";
  const fs::path kept = folder / "Shop.kept";
  core::engine::LivedIn lived;
  std::int64_t before = -1;
  {
    auto made = core::db::create_database_file(db, "Shop");
    ASSERT_TRUE(made) << made.error().text();
    ASSERT_TRUE(made->connection.exec(t::people_setup));
  }
  {
    auto opened = open_in_window({db, std::nullopt}, ann, core_engine_factory());
    ASSERT_TRUE(opened) << window_error_text(opened.error());
    lived = core::engine::live_in(*opened->local.engine->shared_engine());
    ASSERT_TRUE(lived.failures.empty()) << lived.failures.front();
  }
  fs::copy_file(db, kept);
  const std::string orders = core::db::quote_ident(lived.orders);
  int points = 0;
  int answered_in_all = 0;
  for (int at = 1;; at += stride) {
    SCOPED_TRACE(fmt::format("the power cut at write or sync {}", at));
    for (const char* side : {"-wal", "-shm", "-journal", ".lock"}) fs::remove(db.string() + side);
    fs::copy_file(kept, db, fs::copy_options::overwrite_existing);
    int on_disk = 0;
    int answered = 0;
    bool cut = false;
    {
      t::FaultyFiles layer;
      auto window = open_in_window({db, std::nullopt}, ann, core_engine_factory());
      ASSERT_TRUE(window) << window_error_text(window.error());
      auto engine = window->local.engine->shared_engine();
      if (before < 0) before = engine->database.connection.first_int64("SELECT count(*) FROM " + orders)->value_or(-1);
      std::vector<std::optional<net::HostLink>> links(desks);
      {
        net::LoopbackHost shared;
        ASSERT_NO_FATAL_FAILURE(net::share_on_loopback(db, engine, shared));
        for (int d = 0; d < desks; ++d) {
          auto code = net::new_pairing_code(*shared.state);
          ASSERT_TRUE(code);
          auto pairing = net::pair_with_code(shared.addresses, *code, fmt::format("desk-{}", d), std::nullopt);
          ASSERT_TRUE(pairing) << pairing.error().text();
          auto link =
              net::sign_in(shared.addresses, *pairing, "dora", core::people::PasswordText("long enough words"), {});
          ASSERT_TRUE(link) << link.error().text();
          links[d].emplace(std::move(*link));
        }
        engine->checkpoint_turn.settle();
        layer.cut_power_at(at);
        std::vector<int> syncs_at_answer;
        std::mutex hold;
        std::vector<std::thread> running;
        for (int d = 0; d < desks; ++d) {
          running.emplace_back([&, d] {
            for (int n = 1 + d * saves; n <= (d + 1) * saves; ++n) {
              auto command = core::protocol::command_from_text(insert_request(lived, n));
              if (!command) return;
              auto answer = links[d]->send_command(*command);
              if (!answer) return;
              std::lock_guard locked(hold);
              syncs_at_answer.push_back(layer.log_syncs());
            }
          });
        }
        for (std::thread& r : running) r.join();
        engine->checkpoint_turn.settle();
        for (int synced : syncs_at_answer) on_disk += layer.log_syncs() > synced ? 1 : 0;
        answered = static_cast<int>(syncs_at_answer.size());
        links.clear();
      }
      cut = layer.power_is_cut();
      layer.cut_power();
      engine.reset();
      window = std::unexpected(WindowError{window_error::NothingOpen{}});
      layer.bring_power_back(t::AfterCut::synced);
    }
    ++points;
    answered_in_all += answered;
    const std::int64_t now = testing::records_opened_again(db, orders);
    EXPECT_GE(now, before + on_disk);
    EXPECT_LE(now, before + desks * saves);
    if (!cut) {
      // The ordinary day: the power stayed on, and every save was answered and kept.
      EXPECT_EQ(answered, desks * saves);
      EXPECT_EQ(now, before + desks * saves);
      break;
    }
  }
  std::fprintf(stderr, "%d cuts under %d desks, %d saves answered\n", points, desks, answered_in_all);
}

}  // namespace power_cut_at_desks_test
}  // namespace velk::app
