// A window working in a database another computer shares: pairing, connecting, going back to its
// own database, and what the page and the registry ask about the connection.
#include <fmt/format.h>

#include <algorithm>

#include "app/desk/desk.hpp"
#include "core/json/path_text.hpp"
#include "net/desk/desk_pairing.hpp"
#include "core/expected.hpp"

namespace velk::app {

velk::Expected<PairedHost, SharingError> Desk::pair_with_host(const NearbyHost& host, std::string_view code) {
  return pair_and_remember(*services_->pairings, host, code, services_->host_timeouts);
}

namespace {

// Nothing answered at the addresses dialled (refused, unreachable, timed out): the host may be
// sharing again at another address, which discovery would tell. A host that answered and said no
// is not looked for elsewhere.
bool nobody_answered(const SharingError& error) {
  if (std::holds_alternative<sharing_error::NoReachableAddress>(error)) return true;
  const auto* net = std::get_if<sharing_error::Net>(&error);
  return net && net->error.as<net::net_error::Io>() != nullptr;
}

// The same host as discovery hears it now, when it answers at addresses other than those dialled.
std::optional<NearbyHost> heard_elsewhere(const NearbyHost& dialled, const std::vector<NearbyHost>& nearby) {
  for (const NearbyHost& heard : nearby) {
    if (heard.fingerprint != dialled.fingerprint) continue;
    const bool new_address = std::ranges::any_of(heard.addresses, [&](const std::string& a) {
      return std::ranges::find(dialled.addresses, a) == dialled.addresses.end();
    });
    if (new_address) return heard;
  }
  return std::nullopt;
}

}  // namespace

velk::Expected<ConnectedHost, SharingError> Desk::connect_to_host(const NearbyHost& host, const std::string& login,
                                                                  const core::people::PasswordText& password) {
  // No lock of the desk is held while the host is dialled: the window stays usable meanwhile.
  auto opened = open_host_connection(*services_->pairings, host, login, password, services_->host_timeouts);
  if (!opened && nobody_answered(opened.error())) {
    // A host that starts sharing again may answer at another port: look for it once before the
    // failure is told.
    auto nearby = nearby_hosts();
    const auto elsewhere = nearby ? heard_elsewhere(host, *nearby) : std::nullopt;
    if (elsewhere) {
      journal(fmt::format("{} did not answer at {}; trying {} as discovery hears it", host.server,
                          host.addresses.empty() ? host.address.value_or("") : host.addresses.front(),
                          elsewhere->addresses.front()));
      opened = open_host_connection(*services_->pairings, *elsewhere, login, password, services_->host_timeouts);
    }
  }
  if (!opened) {
    journal(fmt::format("could not connect to {} as '{}': {}", host.server, login, sharing_error_text(opened.error())));
    return std::unexpected(opened.error());
  }
  std::unique_ptr<HostConnection> made = std::move(*opened);
  ConnectedHost status;
  {
    std::scoped_lock hold(made->status_lock);
    status = made->status;
  }
  velk::ignore(stop_sharing(), "the host is being left; a share that cannot be stopped ends with the connection");
  EngineSlot discarded;
  {
    std::scoped_lock hold(slot_lock_);
    discarded = std::exchange(slot_, std::move(made));
  }
  discarded = std::monostate{};  // a database here closes, or an earlier connection ends, unlocked
  {
    std::scoped_lock hold(database_lock_);
    OpenReport report;
    report.database = "on " + status.server;
    report.display_name = status.database;
    report.database_id = status.database_id;
    database_ = std::move(report);
  }
  journal(fmt::format("connected to {} at {}: '{}', signed in as {}", status.server, status.address, status.database,
                      status.signed_in_as));
  set_start_notice(std::nullopt);
  return status;
}

namespace {

bool host_forgot_us(const SharingError& error) {
  const auto* net = std::get_if<sharing_error::Net>(&error);
  const auto* refused = net ? net->error.as<net::net_error::Refused>() : nullptr;
  return refused && refused->said && refused->said->key == "signIn.notPaired";
}

}  // namespace

velk::Expected<JoinOutcome, core::value::CommandError> Desk::join_shared_here(
    const std::filesystem::path& path, const std::string& login, const core::people::PasswordText& password) {
  auto opened = open(OpenRequest{path, std::nullopt});
  if (opened) return JoinOutcome{std::nullopt, std::move(*opened)};
  if (!std::holds_alternative<window_error::SharedHere>(opened.error()))
    return std::unexpected(open_error_reply(opened.error()));
  const std::optional<HereShare> share = current_here_share(path);
  if (!share) {
    return std::unexpected(
        core::value::CommandError::invalid("the window sharing this database has stopped sharing it — open it again")
            .with_said(core::value::Said{"here.closed", {}}));
  }
  NearbyHost host;
  host.address = "127.0.0.1:" + std::to_string(share->port);
  host.addresses = {*host.address};
  host.fingerprint = share->fingerprint;
  auto pair_here = [&]() -> velk::Expected<void, SharingError> {
    auto paired = net::pair_with_sharing_window(
        share->port, share->secret, share->fingerprint, net::computer_name() + " (" + caller_.name + ")",
        services_->pairings->find(share->fingerprint), services_->host_timeouts);
    if (!paired) {
      return std::unexpected(
          SharingError{sharing_error::Net{std::move(paired.error()), "the window sharing this database"}});
    }
    paired->last_connected = now_text();
    velk::ignore(services_->pairings->remember(std::move(*paired)),
                 "a pairing not remembered is asked for again at the next connection");
    return {};
  };
  const bool had_pairing = services_->pairings->find(share->fingerprint).has_value();
  if (!had_pairing) {
    if (auto paired = pair_here(); !paired) return std::unexpected(sharing_error_reply(paired.error()));
  }
  auto connected = connect_to_host(host, login, password);
  if (!connected && had_pairing && host_forgot_us(connected.error())) {
    if (auto paired = pair_here(); !paired) return std::unexpected(sharing_error_reply(paired.error()));
    connected = connect_to_host(host, login, password);
  }
  if (!connected) return std::unexpected(sharing_error_reply(connected.error()));
  connected->here = core::json::path_text(path.native());  // the page opens the file again at this text
  {
    std::scoped_lock hold(slot_lock_);
    if (HostConnection* joined = connection()) {
      std::scoped_lock status(joined->status_lock);
      joined->status.here = connected->here;
    }
  }
  {
    std::scoped_lock hold(recent_lock_);
    if (recent_path_) {
      velk::ignore(services_->recent.remember(*recent_path_, path, connected->database, connected->database_id),
                   "the recent list is a convenience; the database is open either way");
    }
  }
  return JoinOutcome{std::move(*connected), std::nullopt};
}

velk::Expected<OpenReport, WindowError> Desk::return_to_own_database() {
  const auto own = own_database();
  if (!own)
    return std::unexpected(window_error::Message{"this window has no database of its own to go back to — open one"});
  return open(OpenRequest{*own, std::nullopt});
}

std::optional<ConnectedHost> Desk::connection_status() {
  std::scoped_lock hold(slot_lock_);
  HostConnection* host = connection();
  if (!host) return std::nullopt;
  return host->live_status();
}

std::vector<KnownHost> Desk::known_hosts() {
  std::vector<KnownHost> out;
  for (auto& p : services_->pairings->list()) {
    const bool this_run_only = !services_->pairings->kept(p.fingerprint);
    out.push_back(KnownHost{std::move(p.database), std::move(p.server), std::move(p.fingerprint), std::move(p.address),
                            std::move(p.database_id), std::move(p.last_connected), this_run_only});
  }
  return out;
}

std::optional<std::string> Desk::host_fingerprint() {
  std::scoped_lock hold(slot_lock_);
  if (HostConnection* host = connection()) return host->fingerprint;
  if (local()) return sharing_.status().fingerprint;
  return std::nullopt;
}

}  // namespace velk::app
