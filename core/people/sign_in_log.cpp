// The sign-in log: recording one attempt and listing the attempts, newest first, 50 a page.
#include "core/people/sign_in_log.hpp"

#include <sqlite3.h>

#include <fmt/format.h>

#include "core/value/text/utf8.hpp"

namespace velk::core::people {

velk::Expected<void, CoreError> log_signin(const Connection& db, std::string_view login,
                                           std::optional<std::int64_t> user_id,
                                           const std::optional<SignInDevice>& device, SignInOutcome outcome,
                                           const std::optional<std::string>& address) {
  auto stmt = db.prepare(
      "INSERT INTO _sys_signins (login, user_id, device_id, device_name, outcome, address)\n"
      "             VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  stmt->bind(1, trim_white_space(login)).bind(2, user_id).bind(5, signin_outcome_name(outcome)).bind(6, address);
  if (device) {
    stmt->bind(3, device->id).bind(4, device->name);
  } else {
    stmt->bind(3, nullptr).bind(4, nullptr);
  }
  if (auto done = stmt->run(); !done) return std::unexpected(CoreError(done.error()));
  return {};
}

velk::Expected<SignIns, CoreError> read_sign_ins(const Connection& db, const std::optional<std::string>& since,
                                                 std::uint32_t page) {
  const std::uint64_t offset = static_cast<std::uint64_t>(page) * sign_in_page_size;
  const std::string sql = fmt::format(
      "SELECT s.at, s.login, s.user_id, u.display_name, s.device_id, s.device_name,\n"
      "                    s.outcome, s.address\n"
      "             FROM _sys_signins s LEFT JOIN _sys_users u ON u.id = s.user_id\n"
      "             WHERE s.at >= ?1\n"
      "             ORDER BY s.at DESC, s.id DESC LIMIT {} OFFSET {}",
      sign_in_page_size + 1, offset);
  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  if (sqlite3_bind_parameter_count(stmt->handle()) != 1) {
    return std::unexpected(CoreError(SqliteError{SQLITE_RANGE, "the sign-in list does not match its parameters"}));
  }
  stmt->bind(1, since.value_or(""));
  SignIns out;
  auto optional_int = [&](int column) -> std::optional<std::int64_t> {
    if (stmt->column_is_null(column)) return std::nullopt;
    return stmt->column_int64(column);
  };
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    if (out.entries.size() == sign_in_page_size) {
      out.more = true;
      break;
    }
    SignIn s;
    s.at = stmt->column_text(0);
    s.login = stmt->column_text(1);
    s.user_id = optional_int(2);
    s.person = stmt->column_optional_text(3);
    s.device_id = optional_int(4);
    s.device_name = stmt->column_optional_text(5);
    // An outcome the six do not name reads as a refused password, never as a success.
    s.outcome = parse_signin_outcome(stmt->column_text(6)).value_or(SignInOutcome::wrong_password);
    s.address = stmt->column_optional_text(7);
    out.entries.push_back(std::move(s));
  }
  return out;
}

}  // namespace velk::core::people
