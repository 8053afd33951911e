// A host sharing the lived-in database with the owner's designs that read what the clerk's role hides,
// listening on loopback: the set-up the tests of a role's sight at desks share (the desks themselves are
// paired and signed in by each test, a layer above the host).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/files/create_database.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/engine/hidden_designs_testing.hpp"
#include "net/host/host.hpp"

namespace velk::net {

struct HiddenDesignsHost {
  core::testing::TestFolder folder;
  std::shared_ptr<core::engine::Engine> engine;
  core::engine::HiddenDesigns designs;
  std::shared_ptr<HostState> state;
  std::optional<HostHandle> host;
  std::vector<SocketAddress> addresses;
};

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

  auto identity = load_or_create_identity(path);
  ASSERT_TRUE(identity);
  auto tls = server_tls_config(*identity);
  ASSERT_TRUE(tls);
  office.state = std::make_shared<HostState>(*identity, "host-pc", path, office.engine, *tls, HostSettings{});
  auto listener = listen_on(*parse_socket_address("127.0.0.1:0"));
  ASSERT_TRUE(listener);
  auto started = start_listener(std::move(*listener), office.state);
  ASSERT_TRUE(started);
  office.host.emplace(std::move(*started));
  office.addresses = {office.host->address()};
}

}  // namespace velk::net
