// The S3 store against scripted faults: which refusals are tried again and after what pauses,
// the texts that reach the person, multipart clean-up, cut streams and listings over pages.
// Every request's signature and body hash are checked by botocore in the fake.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include <fmt/format.h>

#include "cloud/s3_fault_fake_testing.hpp"
#include "cloud/s3_store.hpp"

namespace velk::cloud {
namespace s3_faults_test {

using namespace std::chrono_literals;
using core::testing::TestFolder;
using Pauses = std::vector<std::chrono::milliseconds>;

void write_bytes(const std::filesystem::path& file, std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string read_all(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string error_reply(int status, std::string_view code, std::string_view message) {
  return fmt::format(R"({{"status":{},"body":"<Error><Code>{}</Code><Message>{}</Message></Error>"}})", status, code,
                     message);
}

const std::string started =
    R"({"status":200,"body":"<InitiateMultipartUploadResult><UploadId>u1</UploadId></InitiateMultipartUploadResult>"})";
const std::string part_stored = R"({"status":200,"headers":{"ETag":"\"e1\""}})";
const std::string completed = R"({"status":200,"body":"<CompleteMultipartUploadResult/>"})";
const std::string ok = R"({"status":200})";

// The key holds a blank, a plus and a letter outside ASCII, so their encoding is signed too.
const std::string key = "shop/a b+\xC3\xA9.vlk";
// Under the limit of one request, and over it: two parts, the second short.
constexpr std::size_t small_size = 100;
constexpr std::size_t large_size = (5u << 20) + 17;

enum class Operation { upload_small, upload_large, download, remove, list };

struct Case {
  std::string_view what;
  Operation operation;
  std::vector<std::string> replies;
  std::optional<std::string> error;  // none: the operation succeeds
  std::vector<std::string> methods;  // the requests sent, in order
  Pauses pauses;
};

std::string joined(const std::vector<std::string>& replies) {
  std::string out = "[";
  for (const std::string& r : replies) out += (out.size() > 1 ? "," : "") + r;
  return out + "]";
}

TEST(S3Faults, EachReplyIsTriedAgainOrNotAsItsStatusAndCodeSay) {
  const std::string k = key;
  const std::string listing_of_key = fmt::format(
      R"({{"status":200,"body":"<ListBucketResult><IsTruncated>false</IsTruncated><Contents><Key>{}</Key><Size>{}</Size></Contents></ListBucketResult>"}})",
      k, large_size);
  const std::string empty_listing =
      R"({"status":200,"body":"<ListBucketResult><IsTruncated>false</IsTruncated></ListBucketResult>"})";
  const std::string slow = error_reply(503, "SlowDown", "Please reduce your request rate.");
  const Case cases[] = {
      {"503 four times gives up after pauses of 1, 2 and 4 seconds",
       Operation::upload_small,
       {slow, slow, slow, slow},
       "gave up uploading " + k + " after 4 attempts: 503 from uploading " + k +
           ": SlowDown — Please reduce your request rate.",
       {"PUT", "PUT", "PUT", "PUT"},
       {1s, 2s, 4s}},
      {"400 with a code of lasting refusal is not tried again",
       Operation::upload_small,
       {error_reply(400, "InvalidArgument", "Bad header")},
       "400 from uploading " + k + ": InvalidArgument — Bad header",
       {"PUT"},
       {}},
      {"400 SlowDown is tried again",
       Operation::upload_small,
       {error_reply(400, "SlowDown", "Slow down"), ok},
       std::nullopt,
       {"PUT", "PUT"},
       {1s}},
      {"408 and 429 are tried again, with or without a reason",
       Operation::upload_small,
       {R"({"status":408})", error_reply(429, "TooManyRequests", ""), ok},
       std::nullopt,
       {"PUT", "PUT", "PUT"},
       {1s, 2s}},
      {"403 with an empty body gives no reason and no dash",
       Operation::upload_small,
       {R"({"status":403})"},
       "403 from uploading " + k + ": the server gave no reason",
       {"PUT"},
       {}},
      {"a completion answered 200 with InternalError is tried again",
       Operation::upload_large,
       {started, part_stored, part_stored, error_reply(200, "InternalError", "We encountered an internal error."),
        completed},
       std::nullopt,
       {"POST", "PUT", "PUT", "POST", "POST"},
       {1s}},
      {"a completion answered 200 with AccessDenied is abandoned once listed absent",
       Operation::upload_large,
       {started, part_stored, part_stored, error_reply(200, "AccessDenied", "Access Denied"), empty_listing,
        R"({"status":404})"},
       "200 from completing the upload of " + k + ": AccessDenied — Access Denied",
       {"POST", "PUT", "PUT", "POST", "GET", "DELETE"},
       {}},
      {"a failed completion whose object is listed whole succeeds after all",
       Operation::upload_large,
       {started, part_stored, part_stored, error_reply(400, "MalformedXML", "lost"), listing_of_key},
       std::nullopt,
       {"POST", "PUT", "PUT", "POST", "GET"},
       {}},
      // The client sends the part again at once on a fresh connection, from the start of its stretch.
      {"a kept connection closed with no reply carries the part on a new one, with no pause",
       Operation::upload_large,
       {started, R"({"drop":true})", part_stored, part_stored, completed},
       std::nullopt,
       {"POST", "PUT", "PUT", "PUT", "POST"},
       {}},
      {"a part stored without an ETag is unreadable, not tried again, and abandoned",
       Operation::upload_large,
       {started, ok, R"({"status":204})"},
       "the reply from the server was not something this understands: part 1 of " + k + " was stored without an ETag",
       {"POST", "PUT", "DELETE"},
       {}},
      {"an abandonment that fails too names the upload id",
       Operation::upload_large,
       {started, error_reply(400, "InvalidPart", "No such part"), error_reply(403, "AccessDenied", "No")},
       "400 from uploading part 1 of " + k +
           ": InvalidPart — No such part — and the incomplete upload could not be "
           "cleaned up (403 from abandoning the upload of " +
           k +
           ": AccessDenied — No), so its parts may still be stored: "
           "upload id u1",
       {"POST", "PUT", "DELETE"},
       {}},
      {"a start without an upload id is unreadable and leaves nothing to abandon",
       Operation::upload_large,
       {R"({"status":200,"body":"<InitiateMultipartUploadResult/>"})"},
       "the reply from the server was not something this understands: expected an upload id; got "
       "<InitiateMultipartUploadResult/>",
       {"POST"},
       {}},
      {"deleting what is not there is done",
       Operation::remove,
       {error_reply(404, "NoSuchKey", "gone")},
       std::nullopt,
       {"DELETE"},
       {}},
      {"a listing over two pages, one busy, gives every key in order",
       Operation::list,
       {R"({"status":200,"body":"<ListBucketResult><IsTruncated>true</IsTruncated><NextContinuationToken>t2</NextContinuationToken><Contents><Key>shop/b</Key><Size>3</Size></Contents></ListBucketResult>"})",
        error_reply(500, "InternalError", ""),
        R"({"status":200,"body":"<ListBucketResult><IsTruncated>false</IsTruncated><Contents><Key>shop/a</Key><Size>1</Size></Contents></ListBucketResult>"})"},
       std::nullopt,
       {"GET", "GET", "GET"},
       {1s}},
      // Servers that speak S3 differ here; a page that gives no way on is the last one asked for.
      {"a listing that says it goes on with an empty token ends there",
       Operation::list,
       {R"({"status":200,"body":"<ListBucketResult><IsTruncated>true</IsTruncated><NextContinuationToken></NextContinuationToken><Contents><Key>shop/b</Key><Size>3</Size></Contents><Contents><Key>shop/a</Key><Size>1</Size></Contents></ListBucketResult>"})"},
       std::nullopt,
       {"GET"},
       {}},
      {"a download refused with 404 writes nothing",
       Operation::download,
       {error_reply(404, "NoSuchKey", "gone")},
       "404 from downloading " + k + ": NoSuchKey — gone",
       {"GET"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::S3FaultFake fake(joined(c.replies));
    ASSERT_TRUE(fake.port()) << "the fault fake did not start: run tools/setup (python3-botocore)";
    Pauses pauses;
    StoreSizes sizes;
    sizes.single_put_limit = 1u << 20;
    sizes.part_size = 5u << 20;
    auto store = new_s3_store(fake.settings(),
                              StoreClock{{}, [&](std::chrono::milliseconds d) { pauses.push_back(d); }, {}}, sizes);
    TestFolder folder;
    write_bytes(folder / "small.vlk", small_size);
    write_bytes(folder / "large.vlk", large_size);
    velk::Expected<void, std::string> done;
    switch (c.operation) {
      case Operation::upload_small:
        done = store->upload(key, folder / "small.vlk", core::backup::CopyTags{"id-1", std::nullopt});
        break;
      case Operation::upload_large:
        done = store->upload(key, folder / "large.vlk", core::backup::CopyTags{"id-1", std::nullopt});
        break;
      case Operation::remove: done = store->remove(key); break;
      case Operation::download:
        done = store->download(key, folder / "new" / "backup.vlk");
        EXPECT_FALSE(std::filesystem::exists(folder / "new"));
        break;
      case Operation::list: {
        auto listed = store->list("shop/");
        if (listed) {
          ASSERT_EQ(listed->size(), 2u);
          EXPECT_EQ((*listed)[0].key, "shop/a");
          EXPECT_EQ((*listed)[1].key, "shop/b");
        } else {
          done = std::unexpected(listed.error());
        }
        break;
      }
    }
    if (c.error) {
      ASSERT_FALSE(done);
      EXPECT_EQ(done.error(), *c.error);
    } else {
      EXPECT_TRUE(done) << done.error();
    }
    EXPECT_EQ(pauses, c.pauses);
    const auto seen = fake.seen();
    std::vector<std::string> methods;
    for (const auto& r : seen) {
      methods.push_back(r.method);
      EXPECT_EQ(r.signature, "ok") << r.method << " ?" << r.query;
      EXPECT_EQ(r.payload, "ok") << r.method << " ?" << r.query;
    }
    EXPECT_EQ(methods, c.methods);
    if (c.what.starts_with("a listing over")) {
      EXPECT_NE(seen.back().query.find("continuation-token=t2"), std::string::npos);
    }
  }
}

// A stream that breaks off after a good start is not tried again: the copy already there stays
// as it was and no partial file is left behind.
TEST(S3Faults, ACutDownloadKeepsTheDestinationAndIsNotTriedAgain) {
  testing::S3FaultFake fake(R"([{"status":200,"body":"the first bytes","cut":true},{"status":200,"body":"x"}])");
  ASSERT_TRUE(fake.port()) << "the fault fake did not start: run tools/setup (python3-botocore)";
  Pauses pauses;
  auto store =
      new_s3_store(fake.settings(), StoreClock{{}, [&](std::chrono::milliseconds d) { pauses.push_back(d); }, {}});
  TestFolder folder;
  std::ofstream(folder / "backup.vlk") << "the old copy";
  auto fetched = store->download(key, folder / "backup.vlk");
  ASSERT_FALSE(fetched);
  EXPECT_TRUE(fetched.error().starts_with("downloading " + key + ": ")) << fetched.error();
  EXPECT_EQ(read_all(folder / "backup.vlk"), "the old copy");
  EXPECT_FALSE(std::filesystem::exists(folder / "backup.partial"));
  EXPECT_TRUE(pauses.empty());
  EXPECT_EQ(fake.seen().size(), 1u);
}

TEST(S3Faults, AGoodDownloadGoesThroughItsPartialFileIntoANewFolder) {
  testing::S3FaultFake fake(R"([{"status":200,"body":"the whole copy"}])");
  ASSERT_TRUE(fake.port()) << "the fault fake did not start: run tools/setup (python3-botocore)";
  RemoteSettings settings = fake.settings();
  settings.session_token = "a session token";
  auto store = new_s3_store(settings);
  TestFolder folder;
  ASSERT_TRUE(store->download(key, folder / "new" / "backup.vlk"));
  EXPECT_EQ(read_all(folder / "new" / "backup.vlk"), "the whole copy");
  // A copy of a snapshot, read-only as the snapshot is.
  namespace fs = std::filesystem;
  EXPECT_EQ(fs::status(folder / "new" / "backup.vlk").permissions() &
                (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write),
            fs::perms::none);
  EXPECT_FALSE(std::filesystem::exists(folder / "new" / "backup.partial"));
  ASSERT_EQ(fake.seen().size(), 1u);
  EXPECT_EQ(fake.seen()[0].signature, "ok");
}

// The start, the parts and the completion of an upload travel over one kept connection; a process
// forked afterwards opens its own rather than writing into the one its parent keeps.
TEST(S3Faults, AnUploadKeepsOneConnectionAndAForkedProcessOpensItsOwn) {
  const std::string empty_listing =
      R"({"status":200,"body":"<ListBucketResult><IsTruncated>false</IsTruncated></ListBucketResult>"})";
  testing::S3FaultFake fake(joined({started, part_stored, part_stored, completed, empty_listing, empty_listing}));
  ASSERT_TRUE(fake.port()) << "the fault fake did not start: run tools/setup (python3-botocore)";
  StoreSizes sizes;
  sizes.single_put_limit = 1u << 20;
  sizes.part_size = 5u << 20;
  auto store = new_s3_store(fake.settings(), {}, sizes);
  TestFolder folder;
  write_bytes(folder / "large.vlk", large_size);
  ASSERT_TRUE(store->upload(key, folder / "large.vlk", core::backup::CopyTags{"id-1", std::nullopt}));

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(store->list("shop/") ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(store->list("shop/"));

  const auto seen = fake.seen();
  ASSERT_EQ(seen.size(), 6u);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(seen[i].peer, seen[0].peer) << seen[i].method << " ?" << seen[i].query;
  EXPECT_NE(seen[4].peer, seen[0].peer) << "the forked process wrote into its parent's connection";
  EXPECT_EQ(seen[5].peer, seen[0].peer);
  for (const auto& r : seen) EXPECT_EQ(r.signature, "ok");
}

// A page of a thousand long keys is well over 1 MiB of XML and still one listing.
TEST(S3Faults, AListingPageOfLongKeysIsReadWhole) {
  std::string contents;
  for (int i = 0; i < 1000; ++i) {
    contents += fmt::format("<Contents><Key>shop/{:04}{}</Key><Size>1</Size></Contents>", i, std::string(1000, 'k'));
  }
  testing::S3FaultFake fake(fmt::format(
      R"([{{"status":200,"body":"<ListBucketResult><IsTruncated>false</IsTruncated>{}</ListBucketResult>"}}])",
      contents));
  ASSERT_TRUE(fake.port()) << "the fault fake did not start: run tools/setup (python3-botocore)";
  auto store = new_s3_store(fake.settings(), StoreClock{{}, [](std::chrono::milliseconds) {}, {}});
  auto listed = store->list("shop/");
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 1000u);
  EXPECT_TRUE(listed->back().key.starts_with("shop/0999k"));
}

// A first attempt that took 119.5 s leaves no room for a pause of 1 s within 120 s.
TEST(S3Faults, AFailureLateInTheTimeLimitIsNotTriedAgain) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ::close(s);
  RemoteSettings settings;
  settings.s3 = S3Config{"b", "us-east-1", "127.0.0.1:" + std::to_string(ntohs(address.sin_port)), true, true};
  std::vector<std::chrono::milliseconds> readings{0ms, 119500ms};
  Pauses pauses;
  auto store = new_s3_store(settings, StoreClock{{},
                                                 [&](std::chrono::milliseconds d) { pauses.push_back(d); },
                                                 [&] {
                                                   const auto now = readings.front();
                                                   if (readings.size() > 1) readings.erase(readings.begin());
                                                   return now;
                                                 }});
  auto removed = store->remove("k");
  ASSERT_FALSE(removed);
  EXPECT_TRUE(removed.error().starts_with("deleting k: ")) << removed.error();
  EXPECT_TRUE(pauses.empty());
}

}  // namespace s3_faults_test
}  // namespace velk::cloud
