// Sending, confirming, listing and thinning the off-machine copies of snapshots.
#include "core/backup/offsite_copies.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/backup/snapshot_names.hpp"
#include "core/db/files/carry_identity.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::backup {

std::optional<std::string> tag_text(std::string_view text) {
  std::string kept;
  for (const char c : text) {
    if (kept.size() >= 100) break;
    if (c >= 0x20 && c <= 0x7E) kept.push_back(c);
  }
  const auto first = kept.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  kept = kept.substr(first, kept.find_last_not_of(' ') - first + 1);
  return kept;
}

bool copy_is_own(const CopyTags& tags, const Snapshot& copy, std::string_view database_id,
                 const std::filesystem::path& backup_folder) {
  if (tags.database_id && !tags.database_id->empty()) return *tags.database_id == database_id;
  if (database_id.empty()) return true;
  const std::size_t slash = copy.name.rfind('/');
  const std::string name = slash == std::string::npos ? copy.name : copy.name.substr(slash + 1);
  const std::filesystem::path here = backup_folder / name;
  if (file_size_or_zero(here) != copy.size) return false;
  const auto held = db::read_file_database_id(here);
  return held && *held == database_id;
}

velk::Expected<StoreCopies, std::string> sort_offsite_copies(const BackupSettings& settings, std::string_view stem,
                                                             std::string_view database_id) {
  if (!settings.store) return std::unexpected(std::string("no off-machine copies are configured"));
  const std::string prefix = listing_prefix(settings.key_prefix);
  auto listed = settings.store->list(prefix);
  if (!listed) return std::unexpected(listed.error());
  StoreCopies sorted;
  for (Snapshot& s : offsite_snapshots_of_stem(*listed, prefix, stem)) {
    auto tags = settings.store->tags_of(s.name);
    if (!tags) return std::unexpected(tags.error());
    const bool own = copy_is_own(*tags, s, database_id, settings.folder);
    (own ? sorted.own : sorted.others).push_back({std::move(s), std::move(*tags)});
  }
  return sorted;
}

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
  // Two databases of one name stamp their snapshots alike; the other's copy stays whole, and so
  // does one that nothing shows to be this database's.
  auto before = store.list(prefix);
  if (!before) return Failed{"could not list " + store.describe() + " before uploading: " + before.error()};
  if (auto there = std::find_if(before->begin(), before->end(), [&](const StoredObject& o) { return o.key == key; });
      there != before->end()) {
    auto tags = store.tags_of(key);
    if (!tags) return Failed{"could not read who owns " + key + ": " + tags.error()};
    const Snapshot copy{key, "", there->size};
    if (!copy_is_own(*tags, copy, database_id, settings.folder)) {
      return Failed{
          fmt::format("{} already holds {}, a copy of another database; it was left as it was", store.describe(), key)};
    }
  }
  CopyTags tags;
  if (!database_id.empty()) tags.database_id = std::string(database_id);
  tags.computer = tag_text(settings.computer);
  if (auto sent = store.upload(key, snapshot, tags); !sent) {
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
  // Retention counts and thins this database's own copies only: another database with the same
  // stem may share the prefix, and its copies neither fill this one's quota nor are deleted.
  std::vector<Snapshot> own;
  for (Snapshot& s : offsite_snapshots_of_stem(*listed, prefix, stem)) {
    auto owner = store.tags_of(s.name);
    if (!owner) return Uploaded{key};
    if (copy_is_own(*owner, s, database_id, settings.folder)) own.push_back(std::move(s));
  }
  for (const Snapshot& old : dropped_snapshots(own, settings.keep_recent, settings.keep_days)) {
    if (!store.remove(old.name)) break;
  }
  return Uploaded{key};
}

velk::Expected<std::vector<Snapshot>, std::string> list_offsite_snapshots(const BackupSettings& settings,
                                                                          std::string_view stem,
                                                                          std::string_view database_id) {
  auto sorted = sort_offsite_copies(settings, stem, database_id);
  if (!sorted) return std::unexpected(sorted.error());
  std::vector<Snapshot> own;
  for (StoreCopy& c : sorted->own) own.push_back(std::move(c.snapshot));
  return own;
}

}  // namespace velk::core::backup
