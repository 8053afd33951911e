// The remembered pairings in a real Secret Service: this test program runs itself again inside a
// session bus of its own with an unlocked keyring in a fresh folder, and once with no service at all.
#include "app/sharing/secret_store.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/db/temp_folder_testing.hpp"

namespace velk::app {
namespace secret_store_test {

const char* inside() { return std::getenv("VELK_SECRET_STORE_TEST"); }

net::StoredPairing pairing(std::string fingerprint) {
  return net::StoredPairing{std::move(fingerprint), "token-1",    "Office",    "host-pc",
                            std::nullopt,           std::nullopt, std::nullopt};
}

// Runs this program's test `name` with the mode set, through `shell_prefix`; its exit status.
int run_inside(const std::string& mode, const std::string& name, const std::string& shell_prefix,
               const std::filesystem::path& home) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = "env HOME='" + home.string() + "' XDG_DATA_HOME='" + home.string() +
                              "/data' XDG_RUNTIME_DIR='" + home.string() + "/run' VELK_SECRET_STORE_TEST=" + mode +
                              " " + shell_prefix + " '" + self + "' --gtest_filter='SecretServiceStore." + name +
                              "' > '" + home.string() + "/out.txt' 2>&1";
  return std::system(command.c_str());
}

TEST(SecretServiceStore, KeepsThePairingsInAnUnlockedKeyring) {
  if (inside() && std::string(inside()) == "keyring") {
    auto store = secret_service_store("paired-hosts-test");
    auto empty = store->read();
    ASSERT_TRUE(empty) << empty.error().text;
    EXPECT_FALSE(*empty) << "no entry yet";
    {
      std::string notes;
      RememberedPairings pairings(store, [&notes](std::string_view line) { notes += std::string(line) + "\n"; });
      EXPECT_TRUE(pairings.remember(pairing("aa"))) << notes;
      EXPECT_TRUE(pairings.remember(pairing("bb"))) << notes;
    }
    RememberedPairings later(store);
    const auto list = later.list();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].fingerprint, "bb");
    EXPECT_EQ(list[0].device_token, "token-1");
    ASSERT_TRUE(store->set_aside("not a list"));
    auto kept = secret_service_store("paired-hosts-test-unreadable")->read();
    ASSERT_TRUE(kept && *kept);
    EXPECT_EQ(**kept, "not a list");
    return;
  }
  if (inside()) GTEST_SKIP();
  if (std::system("command -v dbus-run-session >/dev/null && command -v gnome-keyring-daemon >/dev/null") != 0)
    GTEST_SKIP() << "dbus-run-session and gnome-keyring-daemon are not installed";
  core::testing::TestFolder home;
  std::filesystem::create_directories(home.path() / "run");
  std::filesystem::permissions(home.path() / "run", std::filesystem::perms::owner_all);
  const int status = run_inside(
      "keyring", "KeepsThePairingsInAnUnlockedKeyring",
      // The throwaway keyring in the test's own folder is made and unlocked with a password of its own.
      "dbus-run-session -- sh -c 'printf velk-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec \"$0\" \"$@\"'",
      home.path());
  std::string out;
  if (FILE* f = std::fopen((home.path() / "out.txt").c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fclose(f);
  }
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

TEST(SecretServiceStore, WithoutAServiceNothingIsWrittenAndTheRunKeepsItsPairings) {
  if (inside() && std::string(inside()) == "none") {
    auto store = secret_service_store("paired-hosts-test");
    auto read = store->read();
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, CredentialFault::Kind::unavailable);
    RememberedPairings pairings(store);
    EXPECT_FALSE(pairings.remember(pairing("aa")));
    EXPECT_EQ(pairings.list().size(), 1u);
    return;
  }
  if (inside()) GTEST_SKIP();
  core::testing::TestFolder home;
  const int status =
      run_inside("none", "WithoutAServiceNothingIsWrittenAndTheRunKeepsItsPairings",
                 "DBUS_SESSION_BUS_ADDRESS=unix:path=" + home.path().string() + "/no-bus DISPLAY=", home.path());
  EXPECT_EQ(status, 0);
}

}  // namespace secret_store_test
}  // namespace velk::app
