// A compound file made here byte by byte whose stream's sector chain ends before the size its
// directory entry gives.
#include <gtest/gtest.h>

#include <string>

#include "core/mail/compound_answer.hpp"
#include "core/mail/compound_reader.hpp"

namespace velk::core::mail {
namespace compound_short_chain_test {

std::string le(std::uint64_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
  return out;
}

constexpr std::uint32_t end_of_chain = 0xFFFFFFFE, free_sector = 0xFFFFFFFF, fat_sector = 0xFFFFFFFD;

// A directory entry of 128 bytes.
std::string entry(const std::string& name, std::uint8_t type, std::uint32_t child, std::uint32_t start,
                  std::uint32_t size) {
  std::string utf16;
  for (const char c : name) utf16 += std::string{c, '\0'};
  utf16 += std::string(2, '\0');
  std::string out = utf16 + std::string(64 - utf16.size(), '\0') + le(name.empty() ? 0 : utf16.size(), 2) +
                    le(type, 1) + le(1, 1) + le(free_sector, 4) + le(free_sector, 4) + le(child, 4) +
                    std::string(16 + 4 + 8 + 8, '\0') + le(start, 4) + le(size, 4) + le(0, 4);
  return out;
}

std::string chain_text(std::uint32_t sectors) {
  std::string out;
  for (std::uint32_t i = 0; i < sectors; ++i) out += std::string(512, static_cast<char>('a' + i));
  return out;
}

// 512-byte sectors: the FAT in sector 0, the directory in 1, the stream "Workbook" from 2 in a
// chain of `chained` sectors whose bytes are 'a' + the sector's place; its entry says `size`.
std::string compound(std::uint32_t chained, std::uint32_t size) {
  std::string header = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(16, '\0') + le(0x003E, 2) +
                       le(0x0003, 2) + le(0xFFFE, 2) + le(9, 2) + le(6, 2) + std::string(6, '\0') + le(0, 4) +
                       le(1, 4) + le(1, 4) + le(0, 4) + le(0x1000, 4) + le(end_of_chain, 4) + le(0, 4) +
                       le(end_of_chain, 4) + le(0, 4) + le(0, 4);
  for (int i = 1; i < 109; ++i) header += le(free_sector, 4);
  std::string fat = le(fat_sector, 4) + le(end_of_chain, 4);
  for (std::uint32_t i = 0; i < chained; ++i) fat += le(i + 1 < chained ? 3 + i : end_of_chain, 4);
  while (fat.size() < 512) fat += le(free_sector, 4);
  std::string directory = entry("Root Entry", 5, 1, end_of_chain, 0) + entry("Workbook", 2, free_sector, 2, size) +
                          entry("", 0, free_sector, 0, 0) + entry("", 0, free_sector, 0, 0);
  return header + fat + directory + chain_text(chained);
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
