// Argon2id PHC strings: hashing, verifying, the cost caps, a failing random source and the codes.
#include "core/people/password_hash.hpp"

#include <argon2.h>

#include <gtest/gtest.h>

#include <array>
#include <string>

#include <fmt/format.h>

namespace velk::core::people {
namespace password_hash_test {

velk::Expected<void, CoreError> failing_source(std::span<unsigned char>) {
  return std::unexpected(CoreError::invalid("the system's random source could not be read"));
}

// A PHC string of the password with the costs given, made by the library directly.
std::string phc_with(std::uint32_t t, std::uint32_t m, std::uint32_t p, const std::string& password) {
  const std::array<unsigned char, 16> salt{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  std::string out(argon2_encodedlen(t, m, p, salt.size(), 32, Argon2_id), '\0');
  EXPECT_EQ(argon2id_hash_encoded(t, m, p, password.data(), password.size(), salt.data(), salt.size(), 32, out.data(),
                                  out.size()),
            ARGON2_OK);
  out.resize(out.find('\0'));
  return out;
}

TEST(PasswordHash, NewSaltEachTimeAndBothVerify) {
  const PasswordText pw("correct horse");
  auto a = hash_password(pw);
  auto b = hash_password(pw);
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(a->size(), 97u);
  EXPECT_TRUE(a->starts_with("$argon2id$v=19$m=19456,t=2,p=1$"));
  EXPECT_TRUE(password_matches(*a, pw));
  EXPECT_TRUE(password_matches(*b, pw));
  EXPECT_FALSE(password_matches(*a, PasswordText("correct horsE")));
}

TEST(PasswordHash, OtherCostsWithinTheCapsStillVerify) {
  const std::string phc = phc_with(1, 4096, 2, "s3cret-pass");
  EXPECT_TRUE(password_matches(phc, PasswordText("s3cret-pass")));
  EXPECT_FALSE(password_matches(phc, PasswordText("s3cret-pasS")));
}

// The library's own strings, of each type and version, verify here, and ours with the library; a
// string that spells the same hash with bits left over at its end is not one the library writes.
TEST(PasswordHash, StringsReadAlikeHereAndInTheLibrary) {
  const std::string password = "s3cret-pass";
  struct Case {
    argon2_type type;
    std::uint32_t version;
  };
  for (const Case c : {Case{Argon2_id, ARGON2_VERSION_13}, Case{Argon2_id, ARGON2_VERSION_10},
                       Case{Argon2_i, ARGON2_VERSION_13}, Case{Argon2_d, ARGON2_VERSION_10}}) {
    SCOPED_TRACE(fmt::format("{} v{}", argon2_type2string(c.type, 0), c.version));
    const std::array<unsigned char, 11> salt{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 255};  // no whole base64 group
    std::array<unsigned char, 20> hash{};
    std::string phc(argon2_encodedlen(1, 1024, 1, salt.size(), hash.size(), c.type) + 8, '\0');
    ASSERT_EQ(argon2_hash(1, 1024, 1, password.data(), password.size(), salt.data(), salt.size(), hash.data(),
                          hash.size(), phc.data(), phc.size(), c.type, c.version),
              ARGON2_OK);
    phc.resize(phc.find('\0'));
    EXPECT_TRUE(password_matches(phc, PasswordText(password)));
    EXPECT_FALSE(password_matches(phc, PasswordText(password + "!")));
    // 20 bytes end in a character that carries 4 bits and 2 zero bits.
    std::string spelt_otherwise = phc;
    char& last = spelt_otherwise.back();
    last = static_cast<char>(last == 'z' ? 'y' : last + 1);
    EXPECT_FALSE(password_matches(spelt_otherwise, PasswordText(password)));
  }
  auto ours = hash_password(PasswordText(password));
  ASSERT_TRUE(ours);
  EXPECT_EQ(argon2_verify(ours->c_str(), password.data(), password.size(), Argon2_id), ARGON2_OK);
  // Anything after the hash is not read as a salt and a hash.
  EXPECT_FALSE(password_matches(*ours + "$AAAA", PasswordText(password)));
}

TEST(PasswordHash, CostsOverTheCapsReadAsUnparsable) {
  const std::string salt_and_hash = "$AQIDBAUGBwgJCgsMDQ4PEA$9tK6ZGZ6Wnaks0Rz5Zu7RGhHgcr0PfjDEhJWjhBzPEo";
  struct Case {
    const char* costs;
    bool readable;
  };
  for (const Case c :
       {Case{"m=262144,t=10,p=8", true}, Case{"m=262145,t=2,p=1", false}, Case{"m=19456,t=11,p=1", false},
        Case{"m=19456,t=2,p=9", false}, Case{"m=4294967295,t=2,p=1", false}, Case{"m=19456,t=0,p=1", false}}) {
    SCOPED_TRACE(c.costs);
    const std::string phc = std::string("$argon2id$v=19$") + c.costs + salt_and_hash;
    EXPECT_EQ(read_phc_costs(phc).has_value(), c.readable);
  }
  // Over the caps: no match and no hashing, whatever the password.
  EXPECT_FALSE(password_matches("$argon2id$v=19$m=4194304,t=2,p=1" + salt_and_hash, PasswordText("anything")));
}

TEST(PasswordHash, StringsThatDoNotReadMatchNothing) {
  for (const char* phc : {"", "plain text", "$argon2id$", "$argon2id$v=19$m=19456,t=2,p=1$",
                          "$bcrypt$v=19$m=1,t=1,p=1$a$b", "$argon2id$v=20$m=19456,t=2,p=1$AQIDBAUGBwgJCgsMDQ4PEA$AAAA",
                          "$argon2id$v=19$m=19456,t=2,p=1$!!!$###", "$argon2id$v=19$m=-1,t=2,p=1$AQID$AQID"}) {
    SCOPED_TRACE(phc);
    EXPECT_FALSE(password_matches(phc, PasswordText("anything at all")));
  }
  EXPECT_FALSE(read_phc_costs(std::string(600, 'a')));
}

TEST(PasswordHash, ComparisonStringReadsAndMatchesNoObviousPassword) {
  // The stand-in must cost what a real check costs, so it has to read, with the costs of a hash.
  auto costs = read_phc_costs(comparison_phc());
  ASSERT_TRUE(costs);
  EXPECT_EQ(costs->memory_kib, hash_memory_kib);
  EXPECT_EQ(costs->passes, hash_passes);
  EXPECT_EQ(costs->lanes, hash_lanes);
  for (const char* pw : {"", "password", "00000000", "salt"})
    EXPECT_FALSE(password_matches(comparison_phc(), PasswordText(pw)));
}

TEST(PasswordHash, FailingRandomSourceFailsEveryMaker) {
  auto hashed = hash_password(PasswordText("long enough"), &failing_source);
  ASSERT_FALSE(hashed);
  EXPECT_TRUE(hashed.error().text().starts_with("could not hash password: ")) << hashed.error().text();
  EXPECT_FALSE(random_code(&failing_source));
  EXPECT_FALSE(short_random_code(&failing_source));
}

TEST(PasswordHash, CodesUseTheThirtyCharacters) {
  const std::string alphabet = "23456789ABCDEFGHJKMNPQRSTVWXYZ";
  auto code = random_code();
  ASSERT_TRUE(code);
  EXPECT_EQ(code->size(), 20u);
  EXPECT_EQ(code->find_first_not_of(alphabet), std::string::npos);
  auto short_code = short_random_code();
  ASSERT_TRUE(short_code);
  ASSERT_EQ(short_code->size(), 9u);
  EXPECT_EQ((*short_code)[4], '-');
  EXPECT_EQ(short_code->substr(0, 4).find_first_not_of(alphabet), std::string::npos);
  EXPECT_EQ(short_code->substr(5).find_first_not_of(alphabet), std::string::npos);
  // Byte b gives position b mod 30.
  auto fixed = random_code([](std::span<unsigned char> b) -> velk::Expected<void, CoreError> {
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<unsigned char>(i == 0 ? 255 : 29 + i);
    return {};
  });
  ASSERT_TRUE(fixed);
  EXPECT_EQ(fixed->substr(0, 3), "H23");  // 255 % 30 = 15, 30 % 30 = 0, 31 % 30 = 1
}

TEST(PasswordHash, LengthCountsScalarValues) {
  struct Case {
    std::string password;
    bool enough;
  };
  for (const Case& c : {Case{"abcdefgh", true}, Case{"abcdefg", false}, Case{"        ", true},
                        Case{"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", false}}) {
    EXPECT_EQ(password_long_enough(PasswordText(c.password)), c.enough) << c.password;
  }
}

}  // namespace password_hash_test
}  // namespace velk::core::people
