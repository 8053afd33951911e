// A compound file made here byte by byte whose stream's sector chain ends before the size its
// directory entry gives.
#include <gtest/gtest.h>

#include <string>

#include "core/mail/compound/compound_answer.hpp"
#include "core/mail/compound/compound_reader.hpp"
#include "core/mail/compound/compound_testing.hpp"

namespace velk::core::mail {
namespace compound_short_chain_test {

std::string chain_text(std::uint32_t sectors) {
  std::string out;
  for (std::uint32_t i = 0; i < sectors; ++i) out += std::string(512, static_cast<char>('a' + i));
  return out;
}

// The stream "Workbook" in a chain of `chained` 512-byte sectors whose bytes are 'a' + the sector's
// place; its entry says `size`.
std::string compound(std::uint32_t chained, std::uint32_t size) {
  testing::CompoundNode workbook = testing::compound_stream("Workbook", chain_text(chained));
  workbook.claimed_size = size;
  return testing::compound_file_bytes({workbook});
}

// The stream is the bytes its chain holds: the whole of it where the entry's size fits in the
// chain (a size short of the chain's end leaves the rest of its last sector out), and where the
// size runs past the chain's end, the chain's sectors and no more, where the reader
// refused the whole file as damaged; and so where the size runs past the whole file, where the
// stream was not listed at all.
TEST(CompoundShortChain, AStreamIsTheBytesItsChainHolds) {
  const struct {
    std::uint32_t chained, size, kept;
  } cases[] = {
      {9, 4608, 4608},  // as written: nine sectors, their size
      {9, 4200, 4200},  // the last sector's end unused
      {9, 5000, 4608},  // a tenth sector the entry counts and the chain does not hold
      {9, 5120, 4608},
      {9, 5632, 4608},
      {8, 4600, 4096},
      // A size past the whole file, which libgsf leaves out of its listing: the chain's bytes too.
      {9, 1u << 20, 4608},
      {9, 0xFFFFFFF0u, 4608},
      {8, 1u << 24, 4096},
  };
  for (const auto& c : cases) {
    const std::string file = compound(c.chained, c.size);
    const std::string answer = compound_answer_for(
        std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()), {1u << 21, 1u << 21, {"*"}});
    auto read = read_compound_answer(answer, 1u << 21);
    ASSERT_TRUE(read) << c.size;
    ASSERT_TRUE(*read) << c.size << " refused " << static_cast<int>(read->error());
    const auto& streams = (*read)->streams;
    ASSERT_EQ(streams.size(), 1u) << c.size;
    const auto& bytes = streams.at("/Workbook");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), chain_text(c.chained).substr(0, c.kept)) << c.size;
  }
}

}  // namespace compound_short_chain_test
}  // namespace velk::core::mail
