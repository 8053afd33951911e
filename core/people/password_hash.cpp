// Argon2id password hashes in the PHC string format, and the random codes of devices and pairing.
#include "core/people/password_hash.hpp"

#include <argon2.h>
#include <sys/mman.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "core/db/random_bytes.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/text/utf8.hpp"
#include "core/expected.hpp"

namespace velk::core::people {
namespace {

// Salt and hash drawn from the random source once, when this was written: they are the hash of no
// password anyone knows, so the check it stands in for can never succeed by accident.
constexpr std::string_view comparison_text =
    "$argon2id$v=19$m=19456,t=2,p=1$Vp/esryAeupFGFJZ8w$MamUlX0oTVUnA9OdX0GHtP7NusBaC3/tj37KLyNz";

// No stored string of ours is longer; a longer one is not read at all.
constexpr std::size_t max_phc_length = 512;

constexpr std::string_view code_alphabet = "23456789ABCDEFGHJKMNPQRSTVWXYZ";

// Reads "name=digits" at the front of `text` and moves past it.
std::optional<std::uint32_t> take_number(std::string_view& text, std::string_view name) {
  if (!text.starts_with(name) || text.size() <= name.size() || text[name.size()] != '=') return std::nullopt;
  text.remove_prefix(name.size() + 1);
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end == text.data()) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return value;
}

bool take(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

std::optional<argon2_type> type_of(std::string_view algorithm) {
  if (algorithm == "argon2id") return Argon2_id;
  if (algorithm == "argon2i") return Argon2_i;
  if (algorithm == "argon2d") return Argon2_d;
  return std::nullopt;
}

constexpr std::size_t salt_bytes = 16;
constexpr std::size_t hash_bytes = 32;

// The buffer lent to the one hashing running on this thread. Argon2's allocator callback carries
// no context, so the lease is handed to it through this slot, set just before the library call and
// cleared just after it, on the thread that makes the call (the library allocates there, before
// any thread of its own lanes starts). Nothing else reads or writes it.
struct LentMemory {
  std::uint8_t* data = nullptr;
  std::size_t bytes = 0;
  bool taken = false;
};
thread_local LentMemory* lent_here = nullptr;

class LendForOneCall {
 public:
  explicit LendForOneCall(LentMemory* lent) : before_(lent_here) { lent_here = lent; }
  ~LendForOneCall() { lent_here = before_; }
  LendForOneCall(const LendForOneCall&) = delete;
  LendForOneCall& operator=(const LendForOneCall&) = delete;

 private:
  LentMemory* before_;
};

// The hashing's working memory (19 MiB for ours) is the lent buffer when there is one large
// enough, and otherwise mapped for the one hash and unmapped after it. From malloc it would stay
// with the arena of the thread that signed in, so every connection thread kept one such block
// resident long after its sign-in. The library wipes the memory before it hands it back either way.
int map_work_memory(std::uint8_t** memory, std::size_t bytes) {
  if (LentMemory* lent = lent_here; lent != nullptr && !lent->taken && bytes <= lent->bytes) {
    lent->taken = true;
    *memory = lent->data;
    return ARGON2_OK;
  }
  void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return ARGON2_MEMORY_ALLOCATION_ERROR;
  *memory = static_cast<std::uint8_t*>(mapped);
  return ARGON2_OK;
}

void unmap_work_memory(std::uint8_t* memory, std::size_t bytes) {
  if (LentMemory* lent = lent_here; lent != nullptr && lent->taken && memory == lent->data) {
    lent->taken = false;
    return;
  }
  velk::ignore(::munmap(memory, bytes), "the work memory is given back with the process if it cannot be now");
}

constexpr std::string_view base64_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Base64 without padding, as PHC strings write the salt and the hash.
std::string unpadded_base64(std::span<const std::uint8_t> bytes) {
  std::string out;
  std::uint32_t held = 0;
  int bits = 0;
  for (std::uint8_t b : bytes) {
    held = (held << 8) | b;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += base64_alphabet[(held >> bits) & 0x3f];
    }
    held &= (1u << bits) - 1;
  }
  if (bits > 0) out += base64_alphabet[(held << (6 - bits)) & 0x3f];
  return out;
}

// The bytes of unpadded base64; none on a character outside the alphabet, a length no encoding
// gives, or bits left over that are not zero, so each byte string has one spelling only.
std::optional<std::vector<std::uint8_t>> from_unpadded_base64(std::string_view text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t held = 0;
  int bits = 0;
  for (char c : text) {
    const std::size_t value = base64_alphabet.find(c);
    if (value == std::string_view::npos) return std::nullopt;
    held = (held << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((held >> bits) & 0xff));
    }
    held &= (1u << bits) - 1;
  }
  if (bits > 4 || held != 0) return std::nullopt;
  return out;
}

// A context over the caller's buffers whose working memory is lent or mapped for the one hash.
argon2_context context_for(const std::string& password, std::span<const std::uint8_t> salt, std::span<std::uint8_t> out,
                           std::uint32_t version, std::uint32_t memory_kib, std::uint32_t passes, std::uint32_t lanes) {
  argon2_context context{};
  context.out = out.data();
  context.outlen = static_cast<std::uint32_t>(out.size());
  // The library reads the password and salt only; its fields are not const.
  context.pwd = reinterpret_cast<std::uint8_t*>(const_cast<char*>(password.data()));
  context.pwdlen = static_cast<std::uint32_t>(password.size());
  context.salt = const_cast<std::uint8_t*>(salt.data());
  context.saltlen = static_cast<std::uint32_t>(salt.size());
  context.t_cost = passes;
  context.m_cost = memory_kib;
  context.lanes = lanes;
  context.threads = lanes;
  context.version = version;
  context.allocate_cbk = map_work_memory;
  context.free_cbk = unmap_work_memory;
  context.flags = ARGON2_DEFAULT_FLAGS;
  return context;
}

}  // namespace

std::optional<PhcCosts> read_phc_costs(std::string_view phc) {
  if (phc.size() > max_phc_length) return std::nullopt;
  std::string_view rest = phc;
  if (!take(rest, '$')) return std::nullopt;
  const std::size_t name_end = rest.find('$');
  if (name_end == std::string_view::npos) return std::nullopt;
  PhcCosts costs;
  costs.algorithm = std::string(rest.substr(0, name_end));
  if (!type_of(costs.algorithm)) return std::nullopt;
  rest.remove_prefix(name_end + 1);
  // The version field is optional in the format; without it the string means version 0x10.
  costs.version = ARGON2_VERSION_10;
  if (rest.starts_with("v=")) {
    auto version = take_number(rest, "v");
    if (!version || !take(rest, '$')) return std::nullopt;
    costs.version = *version;
  }
  auto memory = take_number(rest, "m");
  if (!memory || !take(rest, ',')) return std::nullopt;
  auto passes = take_number(rest, "t");
  if (!passes || !take(rest, ',')) return std::nullopt;
  auto lanes = take_number(rest, "p");
  if (!lanes || !take(rest, '$')) return std::nullopt;
  costs.memory_kib = *memory;
  costs.passes = *passes;
  costs.lanes = *lanes;
  if (costs.version != ARGON2_VERSION_10 && costs.version != ARGON2_VERSION_13) return std::nullopt;
  if (costs.memory_kib > max_memory_kib || costs.passes > max_passes || costs.lanes > max_lanes) return std::nullopt;
  if (costs.passes == 0 || costs.lanes == 0) return std::nullopt;
  // Salt and hash follow; the library reads and checks them.
  const std::size_t salt_end = rest.find('$');
  if (salt_end == std::string_view::npos || salt_end == 0 || salt_end + 1 >= rest.size()) return std::nullopt;
  return costs;
}

velk::Expected<std::string, CoreError> hash_password(const PasswordText& password, RandomSource random) {
  std::array<unsigned char, salt_bytes> salt{};
  if (auto filled = random(salt); !filled) {
    return std::unexpected(CoreError::invalid(fmt::format("could not hash password: {}", filled.error().text())));
  }
  std::array<std::uint8_t, hash_bytes> hash{};
  argon2_context context =
      context_for(password.reveal(), salt, hash, ARGON2_VERSION_13, hash_memory_kib, hash_passes, hash_lanes);
  if (const int rc = argon2_ctx(&context, Argon2_id); rc != ARGON2_OK) {
    return std::unexpected(CoreError::invalid(fmt::format("could not hash password: {}", argon2_error_message(rc))));
  }
  return fmt::format("$argon2id$v={}$m={},t={},p={}${}${}", static_cast<unsigned>(ARGON2_VERSION_13), hash_memory_kib,
                     hash_passes, hash_lanes, unpadded_base64(salt), unpadded_base64(hash));
}

velk::Expected<std::string, CoreError> hash_password(const PasswordText& password) {
  return hash_password(password, &fill_random);
}

bool password_matches(std::string_view phc, const PasswordText& password) {
  return password_matches(phc, password, WorkMemoryPool::Lease{});
}

bool password_matches(std::string_view phc, const PasswordText& password, const WorkMemoryPool::Lease& memory) {
  auto costs = read_phc_costs(phc);
  if (!costs) return false;
  // read_phc_costs saw the costs and then "salt$hash", each part non-empty; a string with more
  // parts after the costs does not read.
  const std::size_t hash_at = phc.rfind('$') + 1;
  const std::size_t salt_at = phc.rfind('$', hash_at - 2) + 1;
  if (!phc.substr(phc.rfind('$', salt_at - 2) + 1).starts_with("m=")) return false;
  auto salt = from_unpadded_base64(phc.substr(salt_at, hash_at - 1 - salt_at));
  auto hash = from_unpadded_base64(phc.substr(hash_at));
  if (!salt || !hash) return false;
  std::vector<std::uint8_t> out(hash->size());
  argon2_context context =
      context_for(password.reveal(), *salt, out, costs->version, costs->memory_kib, costs->passes, costs->lanes);
  LentMemory lent{memory.data(), memory.bytes()};
  LendForOneCall lending(memory ? &lent : nullptr);
  // The library checks the lengths and costs, and compares the hashes without stopping at the
  // first difference.
  return argon2_verify_ctx(&context, reinterpret_cast<const char*>(hash->data()), *type_of(costs->algorithm)) ==
         ARGON2_OK;
}

std::string_view comparison_phc() { return comparison_text; }

void spend_verification(const PasswordText& password) { spend_verification(password, WorkMemoryPool::Lease{}); }

void spend_verification(const PasswordText& password, const WorkMemoryPool::Lease& memory) {
  velk::ignore(password_matches(comparison_phc(), password, memory),
               "only the time a check takes is wanted, so an unknown name takes as long as a known one");
}

velk::Expected<std::string, CoreError> random_code(RandomSource random) {
  std::array<unsigned char, 20> bytes{};
  if (auto filled = random(bytes); !filled) return std::unexpected(filled.error());
  std::string code;
  // 256 = 8 * 30 + 16: every byte is used, the first 16 letters a little more often.
  for (unsigned char b : bytes) code += code_alphabet[b % code_alphabet.size()];
  return code;
}

velk::Expected<std::string, CoreError> random_code() { return random_code(&fill_random); }

velk::Expected<std::string, CoreError> short_random_code(RandomSource random) {
  std::array<unsigned char, 8> bytes{};
  if (auto filled = random(bytes); !filled) return std::unexpected(filled.error());
  std::string code;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4) code += '-';
    code += code_alphabet[bytes[i] % code_alphabet.size()];
  }
  return code;
}

velk::Expected<std::string, CoreError> short_random_code() { return short_random_code(&fill_random); }

bool password_long_enough(const PasswordText& password) { return utf8_length(password.reveal()) >= 8; }

CoreError short_password_error() {
  return with_said(CoreError::invalid("a password needs at least 8 characters"), said("people.shortPassword"));
}

}  // namespace velk::core::people
