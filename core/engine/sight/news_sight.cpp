// Cutting a caller's news to the records their role's filter lets them see, and numbering it for them.
#include "core/engine/sight/news_sight.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include <fmt/format.h>

#include "core/engine/sight/deletion_sight.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/db/sqlite/quote.hpp"

namespace velk::core::engine {
namespace {

// The table and id of a notice about one record that has a row to test; none for any other.
std::optional<std::pair<const std::string*, std::int64_t>> live_record_of(const Notice& n) {
  if (const auto* c = std::get_if<notice::RowChanged>(&n)) return std::pair{&c->table, c->id};
  if (const auto* b = std::get_if<notice::RecordBusy>(&n)) return std::pair{&b->table, b->id};
  if (const auto* f = std::get_if<notice::RecordFreed>(&n)) return std::pair{&f->table, f->id};
  return std::nullopt;
}

// Judges notices for one caller, keeping per table what it learnt of their sight.
class NewsJudge {
 public:
  NewsJudge(Engine& engine, const Caller& caller) : engine_(engine), caller_(caller) {}

  bool hears(const NewsEntry& entry) {
    if (!notice_visible(engine_, caller_, readable_, entry.notice)) return false;
    if (std::holds_alternative<notice::RowDeleted>(entry.notice)) {
      return deletion_in_sight(entry, filter_of(std::get<notice::RowDeleted>(entry.notice).table));
    }
    const auto* changed = std::get_if<notice::RowChanged>(&entry.notice);
    if (changed != nullptr && !entry.written.empty() && writes_only_hidden(changed->table, entry.written)) return false;
    return record_in_sight(entry.notice);
  }

  bool record_in_sight(const Notice& n) {
    const auto record = live_record_of(n);
    if (!record) return true;
    const std::optional<std::string>& filter = filter_of(*record->first);
    if (!filter) return true;
    auto seen =
        engine_.database.connection.first_int64(fmt::format("SELECT count(*) FROM {} WHERE {} = ?1 AND ({})",
                                                            quote_ident(*record->first), quote_ident("_id"), *filter),
                                                record->second);
    return seen && seen->value_or(0) > 0;
  }

 private:
  // The filter's SQL, or none when the role does not narrow the table; a table gone since, or a
  // sight that cannot be read, keeps its records' news back.
  const std::optional<std::string>& filter_of(const std::string& table) {
    auto it = filters_.find(table);
    if (it == filters_.end()) {
      auto sight = table_rights_for(engine_, caller_.user_id, false, table);
      it = filters_.emplace(table, sight ? sight->row_filter : std::optional<std::string>("0")).first;
    }
    return it->second;
  }

  // Whether every field an update wrote is one the caller's role hides: a change they could not see
  // at all is no news to them. A sight that cannot be read keeps the news back.
  bool writes_only_hidden(const std::string& table, const std::vector<std::string>& written) {
    auto it = hidden_.find(table);
    if (it == hidden_.end()) {
      std::optional<std::set<std::string>> idents;
      if (auto hidden = hidden_fields_for(engine_, caller_.user_id, false, table)) {
        idents.emplace();
        for (const FieldDef& f : *hidden) idents->insert(f.ident);
      }
      it = hidden_.emplace(table, std::move(idents)).first;
    }
    return !it->second || std::ranges::all_of(written, [&](const std::string& f) { return it->second->contains(f); });
  }

  Engine& engine_;
  const Caller& caller_;
  std::unordered_map<std::string, std::optional<std::set<std::string>>> hidden_;
  std::unordered_map<std::string, bool> readable_;
  std::unordered_map<std::string, std::optional<std::string>> filters_;
};

// The caller's account of the news, with every notice since it last asked judged. A notice number
// the engine never kept (work taken back) or no longer keeps moves the mark as the engine's own
// number moves, and one no longer kept unjudged raises the floor past it.
CallerNews& judged_news(Engine& engine, const Caller& caller) {
  const std::uint64_t oldest = engine.news.empty() ? engine.notice_seq + 1 : engine.news.front().seq;
  auto [it, made] = engine.caller_news.try_emplace(caller.user_id);
  CallerNews& told = it->second;
  if (made) told.judged_through = told.mark = told.floor = oldest - 1;
  if (told.judged_through > engine.notice_seq) told = CallerNews{oldest - 1, oldest - 1, oldest - 1, {}};
  if (told.judged_through + 1 < oldest) {
    told.mark += oldest - 1 - told.judged_through;
    told.judged_through = oldest - 1;
    told.floor = told.mark;
  }
  NewsJudge judge(engine, caller);
  for (const NewsEntry& entry : engine.news) {
    if (entry.seq <= told.judged_through) continue;
    told.mark += entry.seq - told.judged_through - 1;
    told.judged_through = entry.seq;
    if (!judge.hears(entry)) continue;
    ++told.mark;
    told.heard.emplace_back(entry.seq, told.mark);
  }
  told.mark += engine.notice_seq - told.judged_through;
  told.judged_through = engine.notice_seq;
  while (!told.heard.empty() && told.heard.front().first < oldest) {
    told.floor = std::max(told.floor, told.heard.front().second);
    told.heard.pop_front();
  }
  return told;
}

const NewsEntry* kept_entry(const NewsRing& news, std::uint64_t seq) {
  const auto at = std::lower_bound(news.begin(), news.end(), seq,
                                   [](const NewsEntry& e, std::uint64_t wanted) { return e.seq < wanted; });
  return at != news.end() && at->seq == seq ? &*at : nullptr;
}

}  // namespace

News news_in_sight(Engine& engine, const Caller& caller, std::uint64_t seen) {
  if (caller.full_rights) return collect_news(engine, caller, seen);
  const CallerNews& told = judged_news(engine, caller);
  News news;
  news.high = told.mark;
  if (seen > told.mark || seen < told.floor) {
    news.start_over = true;
    return news;
  }
  for (const auto& [seq, mark] : told.heard) {
    if (mark <= seen) continue;
    // A notice taken back with the work it told of is gone for everyone.
    if (const NewsEntry* entry = kept_entry(engine.news, seq)) news.notices.push_back(notice_told(*entry, caller));
  }
  return news;
}

std::uint64_t news_mark_in_sight(Engine& engine, const Caller& caller) {
  if (caller.full_rights) return engine.notice_seq;
  return judged_news(engine, caller).mark;
}

}  // namespace velk::core::engine
