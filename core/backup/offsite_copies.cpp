// Sending, confirming, listing and thinning the off-machine copies of snapshots.
#include "core/backup/offsite_copies.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/backup/snapshot_names.hpp"
#include "core/value/utf8.hpp"

namespace velk::core::backup {

std::string listing_prefix(std::string_view key_prefix) {
  return key_prefix.empty() ? std::string() : object_key(key_prefix, "");
}

std::vector<Snapshot> offsite_snapshots_of_stem(const std::vector<StoredObject>& listed, std::string_view prefix,
                                                std::string_view stem) {
  std::vector<StoredObject> direct;
  for (const StoredObject& object : listed) {
    if (!object.key.starts_with(prefix)) continue;
    if (object.key.find('/', prefix.size()) != std::string::npos) continue;
    direct.push_back(object);
  }
  return snapshots_of_stem(direct, stem);
}

UploadOutcome upload_snapshot(const BackupSettings& settings, const std::filesystem::path& snapshot,
                              std::string_view stem, std::string_view database_id) {
  using namespace upload_outcome;
  if (!settings.store) return NotConfigured{};
  const OffsiteStore& store = *settings.store;
  if (!snapshot.has_filename()) return Failed{"the snapshot has no file name"};
  const std::string key = object_key(settings.key_prefix, lossy_utf8(snapshot.filename().native()));
  const std::string prefix = listing_prefix(settings.key_prefix);
  // Two databases of one name stamp their snapshots alike; the other's copy stays whole. An untagged
  // copy is taken for this database's, as retention takes it.
  auto before = store.list(prefix);
  if (!before) return Failed{"could not list " + store.describe() + " before uploading: " + before.error()};
  if (std::any_of(before->begin(), before->end(), [&](const StoredObject& o) { return o.key == key; })) {
    auto owner = store.database_id_of(key);
    if (!owner) return Failed{"could not read who owns " + key + ": " + owner.error()};
    if (*owner && **owner != database_id) {
      return Failed{
          fmt::format("{} already holds {}, a copy of another database; it was left as it was", store.describe(), key)};
    }
  }
  if (auto sent = store.upload(key, snapshot, database_id); !sent) {
    return Failed{fmt::format("could not upload to {}: {}", store.describe(), sent.error())};
  }
  auto listed = store.list(prefix);
  if (!listed) return Failed{"uploaded, but could not confirm it: " + listed.error()};
  const std::uint64_t local = file_size_or_zero(snapshot);
  const auto found = std::find_if(listed->begin(), listed->end(), [&](const StoredObject& o) { return o.key == key; });
  if (found == listed->end()) return Failed{key + " is not there after uploading it"};
  if (found->size != local) {
    return Failed{fmt::format("{} arrived as {} bytes but the snapshot is {}; the upload was truncated", key,
                              found->size, local)};
  }
  for (const Snapshot& old :
       dropped_snapshots(offsite_snapshots_of_stem(*listed, prefix, stem), settings.keep_recent, settings.keep_days)) {
    // Another database with the same stem may share the prefix: its tagged copies stay.
    auto owner = store.database_id_of(old.name);
    if (!owner) break;
    if (*owner && **owner != database_id) continue;
    if (!store.remove(old.name)) break;
  }
  return Uploaded{key};
}

velk::Expected<std::vector<Snapshot>, std::string> list_offsite_snapshots(const BackupSettings& settings,
                                                                          std::string_view stem,
                                                                          std::string_view database_id) {
  if (!settings.store) return std::unexpected(std::string("no off-machine copies are configured"));
  const std::string prefix = listing_prefix(settings.key_prefix);
  auto listed = settings.store->list(prefix);
  if (!listed) return std::unexpected(listed.error());
  std::vector<Snapshot> own;
  for (Snapshot& s : offsite_snapshots_of_stem(*listed, prefix, stem)) {
    auto owner = settings.store->database_id_of(s.name);
    if (!owner) return std::unexpected(owner.error());
    if (*owner && **owner != database_id) continue;
    own.push_back(std::move(s));
  }
  return own;
}

}  // namespace velk::core::backup
