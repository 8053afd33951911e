// Computers paired with the sharing host: pairing, listing, revoking and the checks of sign-in.
#include "core/people/devices.hpp"

#include <fmt/format.h>

#include "core/db/digest.hpp"
#include "core/db/random_bytes.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::people {
namespace {

constexpr const char* device_columns = "SELECT id, name, paired_at, last_seen, revoked FROM _sys_devices";

Device device_of(const Statement& stmt) {
  return Device{stmt.column_int64(0), stmt.column_text(1), stmt.column_text(2), stmt.column_optional_text(3),
                stmt.column_int64(4) != 0};
}

}  // namespace

std::string hash_token(std::string_view token) { return sha256_hex(token); }

velk::Expected<std::string, CoreError> add_device(const Connection& db, std::string_view name_sent,
                                                  RandomSource random) {
  const std::string_view name = trim_white_space(name_sent);
  if (name.empty()) return std::unexpected(CoreError::invalid("a device needs a name"));
  auto token = random_code(random);
  if (!token) return std::unexpected(token.error());
  if (auto done = db.run("INSERT INTO _sys_devices (name, token_hash) VALUES (?1, ?2)", name, hash_token(*token));
      !done) {
    return std::unexpected(CoreError(done.error()));
  }
  return *token;
}

velk::Expected<std::string, CoreError> add_device(const Connection& db, std::string_view name) {
  return add_device(db, name, &fill_random);
}

velk::Expected<std::vector<Device>, CoreError> read_devices(const Connection& db) {
  auto stmt = db.prepare(fmt::format("{} ORDER BY paired_at, id", device_columns));
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  std::vector<Device> devices;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    devices.push_back(device_of(*stmt));
  }
  return devices;
}

velk::Expected<void, CoreError> revoke_device_by_id(const Connection& db, std::int64_t device_id) {
  if (auto done = db.run("UPDATE _sys_devices SET revoked = 1 WHERE id = ?1", device_id); !done) {
    return std::unexpected(CoreError(done.error()));
  }
  if (db.changes() == 0) {
    return std::unexpected(with_said(CoreError::invalid(fmt::format("no device with id {}", device_id)),
                                     said("people.noSuchDevice", {{"id", std::to_string(device_id)}})));
  }
  return {};
}

velk::Expected<bool, CoreError> revoke_device_by_token(const Connection& db, std::string_view token) {
  if (auto done =
          db.run("UPDATE _sys_devices SET revoked = 1 WHERE token_hash = ?1 AND revoked = 0", hash_token(token));
      !done) {
    return std::unexpected(CoreError(done.error()));
  }
  return db.changes() > 0;
}

std::optional<Device> device_by_token(const Connection& db, std::string_view token) {
  auto stmt = db.prepare(fmt::format("{} WHERE token_hash = ?1", device_columns));
  if (!stmt) return std::nullopt;
  stmt->bind(1, hash_token(token));
  auto row = stmt->step();
  if (!row || !*row) return std::nullopt;
  return device_of(*stmt);
}

velk::Expected<std::optional<Device>, CoreError> touch_device(const Connection& db, std::string_view token) {
  auto device = device_by_token(db, token);
  if (!device || device->revoked) return std::optional<Device>();
  if (auto done = db.run("UPDATE _sys_devices SET last_seen = datetime('now') WHERE id = ?1", device->id); !done) {
    return std::unexpected(CoreError(done.error()));
  }
  return device;
}

velk::Expected<DeskStanding, CoreError> read_desk_standing(const Connection& db, std::int64_t device_id,
                                                           std::int64_t user_id,
                                                           const std::optional<std::string>& created_at,
                                                           KeptStatements* kept) {
  auto stmt = prepare_kept(db,
                           "SELECT (SELECT count(*) FROM _sys_devices WHERE id = ?1 AND revoked = 0), "
                           "(SELECT created_at FROM _sys_users WHERE id = ?2)",
                           kept);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  (*stmt)->bind(1, device_id).bind(2, user_id);
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(CoreError(row.error()));
  if (!*row || (*stmt)->column_int64(0) == 0) return DeskStanding::device_revoked;
  if ((*stmt)->column_is_null(1)) return DeskStanding::account_gone;
  if (created_at && (*stmt)->column_text(1) != *created_at) return DeskStanding::account_gone;
  return DeskStanding::holds;
}

}  // namespace velk::core::people
