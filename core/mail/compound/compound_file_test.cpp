// The compound-file reader program and the reading of its answers: a sample read through the
// program as olefile lists it, streams asked for by path whatever their case, a question that
// asks for more than it allows, a reader that is missing or hangs, and answers that are cut,
// padded or lie about their lengths, and answers written to a descriptor as they are held.
#include "core/mail/compound/compound_file.hpp"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "core/mail/files/mail_file_reader.hpp"
#include "core/mail/files/outlook_msg.hpp"
#include "core/value/said/said.hpp"

namespace velk::core::mail {
namespace compound_file_test {

using Bytes = std::vector<std::uint8_t>;

Bytes sample(const std::string& name) {
  const char* top = std::getenv("VELK_SOURCE_DIR");
  std::ifstream in(std::string(top ? top : ".") + "/testdata/mail/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  return Bytes(s.begin(), s.end());
}

TEST(CompoundFile, TheReaderProgramAnswersTheTreeAndTheStreamsAskedFor) {
  const Bytes plain = sample("plain.msg");
  ASSERT_FALSE(plain.empty());
  // Asked in another case than stored: the format compares names ignoring case.
  auto file = CompoundFile::open(plain, {plain.size(), plain.size(), {"/__SUBSTG1.0_0037001F"}});
  ASSERT_TRUE(file);
  auto top = file->entries("");
  ASSERT_TRUE(top);
  EXPECT_TRUE(std::any_of(top->begin(), top->end(),
                          [](const CompoundEntry& e) { return !e.stream && e.name == "__nameid_version1.0"; }));
  EXPECT_TRUE(file->is_stream("/__substg1.0_0037001F"));
  auto subject = file->read("/__substg1.0_0037001F", 1'000);
  ASSERT_TRUE(subject);
  EXPECT_FALSE(subject->empty());
  // A stream that was not asked for is listed but not sent.
  EXPECT_TRUE(file->is_stream("/__properties_version1.0"));
  EXPECT_FALSE(file->read("/__properties_version1.0", 1'000));
  EXPECT_FALSE(file->entries("/__substg1.0_0037001F"));
  EXPECT_TRUE(file->entries("/__nameid_version1.0"));

  // Every stream, within less than they hold in all, is refused as too large.
  auto greedy = CompoundFile::open(plain, {16, plain.size(), {every_stream}});
  ASSERT_FALSE(greedy);
  EXPECT_EQ(greedy.error(), CompoundProblem::too_large);
  // Bytes that are no compound file are refused by the program itself.
  const Bytes noise(2048, 0x5A);
  auto refused = CompoundFile::open(noise, {noise.size(), noise.size(), {every_stream}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), CompoundProblem::damaged);
}

TEST(CompoundFile, AReaderThatIsMissingOrGoesWrongIsARefusalInWords) {
  const Bytes plain = sample("plain.msg");
  struct Case {
    std::string what;
    std::filesystem::path reader;
    CompoundProblem problem;
  };
  const std::vector<Case> cases = {
      {"missing", "/nowhere/velk-read-compound", CompoundProblem::no_reader},
      {"answers nothing", "/bin/true", CompoundProblem::damaged},
      {"fails", "/bin/false", CompoundProblem::damaged},
  };
  for (const Case& c : cases) {
    auto file = CompoundFile::open(plain, {plain.size(), plain.size(), {every_stream}}, {c.reader, {}});
    ASSERT_FALSE(file) << c.what;
    EXPECT_EQ(file.error(), c.problem) << c.what;
  }
  CompoundReading slow{"/bin/sleep", {}};
  slow.limits.time = std::chrono::seconds(1);
  // sleep takes the question's first number as its seconds.
  auto hung = CompoundFile::open(plain, {30, 30, {}}, slow);
  ASSERT_FALSE(hung);
  EXPECT_EQ(hung.error(), CompoundProblem::too_slow);

  auto message = read_outlook_msg(plain, {"/nowhere/velk-read-compound", {}});
  ASSERT_FALSE(message);
  EXPECT_EQ(message.error(), MsgProblem::reader_missing);
}

std::string u32(std::uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  return out;
}
std::string u64(std::uint64_t v) {
  return u32(static_cast<std::uint32_t>(v)) + u32(static_cast<std::uint32_t>(v >> 32));
}

TEST(CompoundAnswer, AnswersAreReadWithinTheirBoundsOrRefused) {
  CompoundAnswerWriter writer;
  writer.entry({"/s", false, 0});
  writer.entry({"/s/a", true, 5});
  writer.stream("/s/a", "hello");
  const std::string good = writer.finish();
  auto read = CompoundFile::from_answer(good, 100);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->read("/s/a", 100), (Bytes{'h', 'e', 'l', 'l', 'o'}));
  EXPECT_EQ(read->read("/s/a", 2), (Bytes{'h', 'e'}));
  ASSERT_TRUE(read->entries("/s"));
  EXPECT_EQ(read->entries("/s")->front().name, "a");

  const std::string head = "VCA1L" + u32(1) + "S" + u64(5) + u32(2) + "/a";
  struct Case {
    std::string what;
    std::string answer;
    std::uint64_t most = 100;
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"cut short", good.substr(0, good.size() - 1)},
      {"with bytes after its end", good + "x"},
      {"of another kind", "VCA1Q" + u32(0) + u32(0) + "END!"},
      {"a count of entries it cannot hold", "VCA1L" + u32(4'000'000) + "END!"},
      {"a path longer than any",
       "VCA1L" + u32(1) + "S" + u64(0) + u32(70'000) + std::string(70'000, 'a') + u32(0) + "END!"},
      {"a path listed twice",
       "VCA1L" + u32(2) + "S" + u64(0) + u32(2) + "/a" + "D" + u64(0) + u32(2) + "/a" + u32(0) + "END!"},
      {"an entry under no storage listed", "VCA1L" + u32(1) + "S" + u64(0) + u32(4) + "/x/a" + u32(0) + "END!"},
      {"an entry under a stream",
       "VCA1L" + u32(2) + "S" + u64(0) + u32(2) + "/x" + "S" + u64(0) + u32(4) + "/x/a" + u32(0) + "END!"},
      {"a path not from the top", "VCA1L" + u32(1) + "S" + u64(0) + u32(1) + "a" + u32(0) + "END!"},
      {"a storage with a length", "VCA1L" + u32(1) + "D" + u64(5) + u32(2) + "/a" + u32(0) + "END!"},
      {"a stream not listed", head + u32(1) + u32(2) + "/b" + u64(1) + "x" + "END!"},
      {"a stream longer than listed", head + u32(1) + u32(2) + "/a" + u64(6) + "hello!" + "END!"},
      {"a stream longer than the bytes left", head + u32(1) + u32(2) + "/a" + u64(5'000'000'000) + "END!"},
      {"a stream sent twice", head + u32(2) + u32(2) + "/a" + u64(1) + "h" + u32(2) + "/a" + u64(1) + "h" + "END!"},
      {"streams past the bound", good, 4},
      {"a refusal of no known kind",
       "VCA1R\x07"
       "END!"},
  };
  for (const Case& c : cases) {
    auto got = CompoundFile::from_answer(c.answer, c.most);
    ASSERT_FALSE(got) << c.what;
    EXPECT_EQ(got.error(), CompoundProblem::damaged) << c.what;
  }
  CompoundAnswerWriter refusing;
  refusing.refusal(CompoundRefusal::too_large);
  auto too_large = CompoundFile::from_answer(refusing.finish(), 100);
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error(), CompoundProblem::too_large);
}

// What a descriptor holds once the answer is written to it.
std::string written_answer(CompoundAnswerWriter& writer) {
  const int fd = memfd_create("answer", MFD_CLOEXEC);
  EXPECT_GE(fd, 0);
  EXPECT_TRUE(writer.finish_to(fd));
  std::string out(static_cast<std::size_t>(lseek(fd, 0, SEEK_END)), '\0');
  EXPECT_EQ(pread(fd, out.data(), out.size(), 0), static_cast<ssize_t>(out.size()));
  close(fd);
  return out;
}

TEST(CompoundAnswer, AnAnswerWrittenToADescriptorAsItIsHeldIsTheSameAnswer) {
  // Streams given whole and streams filled in their room, in reserved room or past it.
  CompoundAnswerWriter writer;
  writer.entry({"/a", true, 5});
  writer.entry({"/b", true, 3});
  writer.entry({"/c", true, 0});
  writer.reserve_streams(CompoundAnswerWriter::stream_room_bytes("/a", 5));
  writer.stream("/a", "hello");
  std::memcpy(writer.stream_room("/b", 3), "abc", 3);
  writer.stream_room("/c", 0);
  const std::string held = writer.finish();
  EXPECT_EQ(written_answer(writer), held);
  auto read = CompoundFile::from_answer(held, 100);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->read("/a", 100), (Bytes{'h', 'e', 'l', 'l', 'o'}));
  EXPECT_EQ(read->read("/b", 100), (Bytes{'a', 'b', 'c'}));
  EXPECT_EQ(read->read("/c", 100), Bytes{});
  // A refusal after some streams were taken in sends the refusal alone.
  writer.refusal(CompoundRefusal::damaged);
  const std::string refused = written_answer(writer);
  EXPECT_EQ(refused, writer.finish());
  auto refusal = CompoundFile::from_answer(refused, 100);
  ASSERT_FALSE(refusal);
  EXPECT_EQ(refusal.error(), CompoundProblem::damaged);
}

}  // namespace compound_file_test
}  // namespace velk::core::mail
