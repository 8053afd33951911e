// One sorted page of the records a relationship joins to one record, within the caller's sight
// of both tables.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/access/sight.hpp"
#include "core/data/reading/row.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/relate/relationship.hpp"
#include "core/schema/tables/sort_key.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::data {

struct RelatedRequest {
  std::string_view table;  // the near table: the one the record on screen belongs to
  std::int64_t id = 0;     // that record's id
  const std::vector<SortKey>& sort;
  std::uint64_t offset = 0;
  std::uint32_t limit = 0;  // taken into 1 .. 1000
};

// The far table's visible fields and the page of its records whose keys equal the near record's,
// counted within the far row filter; join.notFrom when the table is on neither side. A relationship
// of a table with itself is followed from its `from` side.
velk::Expected<RowPage, CoreError> read_related_rows(const Connection& db, const Relationship& rel,
                                                     const RelatedRequest& request, const Sight& near_sight,
                                                     const Sight& far_sight);

// The `total` of that page for record after record of the near table, the definitions and the join
// read once: what a commit counts before it strands anything. Each count refuses as the page does.
class RelatedCounter {
 public:
  static velk::Expected<RelatedCounter, CoreError> prepare(const Connection& db, const Relationship& rel,
                                                           std::string_view table, const Sight& near_sight,
                                                           const Sight& far_sight);
  velk::Expected<std::uint64_t, CoreError> count(std::int64_t id);

  RelatedCounter(RelatedCounter&&) noexcept;
  RelatedCounter& operator=(RelatedCounter&&) = delete;
  ~RelatedCounter();

 private:
  struct Join;
  RelatedCounter(const Connection& db, std::unique_ptr<Join> join);
  const Connection& db_;
  std::unique_ptr<Join> join_;
};

}  // namespace velk::core::data
