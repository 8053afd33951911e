// A host sharing the lived-in database with the owner's designs that read what the clerk's role hides,
// listening on loopback: the set-up the tests of a role's sight at desks share (the desks themselves are
// paired and signed in by each test, a layer above the host).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/files/create_database.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/engine/hidden_designs_testing.hpp"
#include "net/host/host.hpp"

namespace velk::net {

// A host sharing an engine's database on loopback.
struct LoopbackHost {
  std::shared_ptr<HostState> state;
  std::optional<HostHandle> host;
  std::vector<SocketAddress> addresses;
};

// Shares the database at `path`, open in `engine`, on a port of loopback; a failure ends the calling
// test through ASSERT_NO_FATAL_FAILURE.
inline void share_on_loopback(const std::filesystem::path& path, std::shared_ptr<core::engine::Engine> engine,
                              LoopbackHost& shared) {
  auto identity = load_or_create_identity(path);
  ASSERT_TRUE(identity);
  auto tls = server_tls_config(*identity);
  ASSERT_TRUE(tls);
  shared.state = std::make_shared<HostState>(*identity, "host-pc", path, std::move(engine), *tls, HostSettings{});
  auto listener = listen_on(*parse_socket_address("127.0.0.1:0"));
  ASSERT_TRUE(listener);
  auto started = start_listener(std::move(*listener), shared.state);
  ASSERT_TRUE(started);
  shared.host.emplace(std::move(*started));
  shared.addresses = {shared.host->address()};
}

struct HiddenDesignsFile {
  core::testing::TestFolder folder;
  std::shared_ptr<core::engine::Engine> engine;
  core::engine::HiddenDesigns designs;
};

// The host is stopped before the file and its folder go, as the bases are let go in the reverse order.
struct HiddenDesignsHost : HiddenDesignsFile, LoopbackHost {};

// Fills `office` in; a failure ends the calling test through ASSERT_NO_FATAL_FAILURE.
inline void start_hidden_designs_host(HiddenDesignsHost& office) {
  const auto path = office.folder / "Office.vlk";
  auto db = core::db::create_database_file(path, "Office");
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->connection.exec(core::testing::people_setup));
  office.engine = core::engine::new_engine(std::move(*db));
  const core::engine::LivedIn lived = core::engine::live_in(*office.engine);
  for (const std::string& failure : lived.failures) ADD_FAILURE() << failure;
  office.designs = core::engine::make_hidden_designs(*office.engine, lived);
  for (const std::string& failure : office.designs.failures) ADD_FAILURE() << failure;
  share_on_loopback(path, office.engine, office);
}

}  // namespace velk::net
