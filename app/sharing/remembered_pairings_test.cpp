// The remembered pairings over a credential store: no entry, an entry that does not read, a store
// that is not there, a write that fails, and one entry per fingerprint, the newest last.
#include "app/sharing/remembered_pairings.hpp"

#include <gtest/gtest.h>

#include "core/json/json.hpp"

namespace velk::app {
namespace remembered_pairings_test {

net::StoredPairing pairing(std::string fingerprint, std::string token, std::string database = "Office") {
  return net::StoredPairing{std::move(fingerprint), std::move(token), std::move(database), "host-pc",
                            std::nullopt,           std::nullopt,     std::nullopt};
}

struct Store {
  std::shared_ptr<MemoryCredentialStore> store = std::make_shared<MemoryCredentialStore>();
  std::vector<std::string> notes;
  RememberedPairings pairings{store, [this](std::string_view line) { notes.emplace_back(line); }};
};

TEST(RememberedPairings, KeepsOneEntryPerFingerprintTheNewestLast) {
  Store s;
  EXPECT_TRUE(s.pairings.list().empty());
  EXPECT_TRUE(s.pairings.remember(pairing("aa", "t1")));
  EXPECT_TRUE(s.pairings.remember(pairing("bb", "t2")));
  EXPECT_TRUE(s.pairings.remember(pairing("aa", "t3")));
  const auto list = s.pairings.list();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].fingerprint, "bb");
  EXPECT_EQ(list[1].device_token, "t3");
  // The store holds the whole list, and a program started later reads it back.
  RememberedPairings later{s.store};
  EXPECT_EQ(later.list(), list);
  EXPECT_EQ(s.pairings.find("aa")->device_token, "t3");
  EXPECT_FALSE(s.pairings.find("cc"));
}

TEST(RememberedPairings, AConnectionTeachesTheAddressTheIdAndTheTimeSavingOnlyChanges) {
  Store s;
  ASSERT_TRUE(s.pairings.remember(pairing("aa", "t1")));
  const int writes = s.store->writes;
  s.pairings.note_connected("aa", std::string("10.0.0.2:5000"), std::string("id-1"), "2026-12-17 10:00:00");
  EXPECT_EQ(s.store->writes, writes + 1);
  s.pairings.note_connected("aa", std::string("10.0.0.2:5000"), std::string("id-1"), "2026-12-17 10:00:00");
  EXPECT_EQ(s.store->writes, writes + 1) << "nothing changed";
  // An address the system could not tell leaves the known one.
  s.pairings.note_connected("aa", std::nullopt, std::nullopt, "2026-12-17 11:00:00");
  const auto got = s.pairings.find("aa");
  EXPECT_EQ(got->address, "10.0.0.2:5000");
  EXPECT_EQ(got->database_id, "id-1");
  EXPECT_EQ(got->last_connected, "2026-12-17 11:00:00");
  s.pairings.note_database_name("aa", "Shop");
  EXPECT_EQ(s.pairings.find("aa")->database, "Shop");
}

TEST(RememberedPairings, AStoreThatCannotBeReadOrWrittenNeverLosesWhatItHolds) {
  const std::string kept = core::json::to_text(std::vector<net::StoredPairing>{pairing("aa", "t1")});
  struct Case {
    const char* name;
    std::optional<std::string> entry;
    std::optional<std::string> unavailable;
    std::optional<std::string> write_fault;
    bool remembered;                   // what remember answers
    std::optional<std::string> after;  // the entry afterwards
    std::optional<std::string> aside;  // the text set aside
    std::size_t listed;                // entries listed afterwards
  };
  const std::string fresh = core::json::to_text(std::vector<net::StoredPairing>{pairing("bb", "t2")});
  const std::string both =
      core::json::to_text(std::vector<net::StoredPairing>{pairing("aa", "t1"), pairing("bb", "t2")});
  const Case cases[] = {
      {"no entry", std::nullopt, std::nullopt, std::nullopt, true, fresh, std::nullopt, 1},
      {"an entry", kept, std::nullopt, std::nullopt, true, both, std::nullopt, 2},
      {"an entry that does not read", std::string("[{\"fingerprint\":"), std::nullopt, std::nullopt, true, fresh,
       std::string("[{\"fingerprint\":"), 1},
      {"no credential store", kept, std::string("no secret service"), std::nullopt, false, kept, std::nullopt, 1},
      {"a write that fails", kept, std::nullopt, std::string("the keyring is locked"), false, kept, std::nullopt, 2},
  };
  for (const Case& c : cases) {
    Store s;
    s.store->entry = c.entry;
    s.store->unavailable = c.unavailable;
    s.store->write_fault = c.write_fault;
    EXPECT_EQ(s.pairings.remember(pairing("bb", "t2")), c.remembered) << c.name;
    s.store->unavailable.reset();
    EXPECT_EQ(s.store->entry, c.after) << c.name;
    EXPECT_EQ(s.store->aside, c.aside) << c.name;
    EXPECT_EQ(s.pairings.list().size(), c.listed) << c.name << ": the run keeps what it paired";
    EXPECT_EQ(s.pairings.kept("bb"), c.remembered) << c.name << ": the page is told it lasts for the run";
    if (c.listed == 2) {
      EXPECT_TRUE(s.pairings.kept("aa")) << c.name << ": what the store held stays kept";
    }
    if (!c.remembered) {
      EXPECT_FALSE(s.notes.empty()) << c.name << ": the journal says why";
    }
  }
}

TEST(RememberedPairings, WithoutAStorePairingsLastForTheRun) {
  RememberedPairings run_only;
  EXPECT_FALSE(run_only.remember(pairing("aa", "t1")));
  EXPECT_EQ(run_only.list().size(), 1u);
  EXPECT_FALSE(run_only.kept("aa"));
}

TEST(RememberedPairings, APairingTheStoreRefusedIsKeptByTheNextWholeWrite) {
  Store s;
  s.store->write_fault = "the keyring is locked";
  EXPECT_FALSE(s.pairings.remember(pairing("aa", "t1")));
  EXPECT_FALSE(s.pairings.kept("aa"));
  // A connection's note that cannot be written either leaves it for the run.
  s.pairings.note_connected("aa", std::string("10.0.0.2:5000"), std::nullopt, "2026-12-17 10:00:00");
  EXPECT_FALSE(s.pairings.kept("aa"));
  // Unlocked, the next change writes the whole list, this pairing in it.
  s.store->write_fault.reset();
  s.pairings.note_connected("aa", std::string("10.0.0.2:5001"), std::nullopt, "2026-12-17 10:01:00");
  EXPECT_TRUE(s.pairings.kept("aa"));
  RememberedPairings later{s.store};
  EXPECT_EQ(later.find("aa")->address, "10.0.0.2:5001");
}

TEST(NowText, IsALocalTimeOfNineteenCharacters) {
  const std::string now = now_text();
  ASSERT_EQ(now.size(), 19u);
  EXPECT_EQ(now[4], '-');
  EXPECT_EQ(now[10], ' ');
  EXPECT_EQ(now[16], ':');
}

}  // namespace remembered_pairings_test
}  // namespace velk::app
