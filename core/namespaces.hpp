// The namespaces of core, one per folder. A folder's namespace sees the names of the layers and areas it
// builds on, in the order tools/check-layers holds its includes to, and nothing of what builds on it.
#pragma once

namespace velk::core {
namespace json {}
namespace value {
using namespace json;
}
namespace db {
using namespace value;
}
namespace access {
using namespace db;
}

// The areas, each over access/ and the areas it builds on.
namespace schema {
using namespace access;
}
namespace formula {
using namespace schema;
}
namespace macro {
using namespace access;
}
namespace people {
using namespace formula;
}
namespace design {
using namespace schema;
using namespace macro;
}  // namespace design
namespace variable {
using namespace design;
using namespace formula;
}  // namespace variable
namespace relate {
using namespace design;
using namespace formula;
}  // namespace relate
namespace design_check {
using namespace relate;
using namespace variable;
}  // namespace design_check
namespace find {
using namespace relate;
}
namespace report {
using namespace find;
using namespace design_check;
}  // namespace report
namespace query {
using namespace report;
}
namespace data {
using namespace report;
using namespace variable;
}  // namespace data
namespace mail {
using namespace report;
}
namespace backup {
using namespace schema;
}
namespace design_store {
using namespace query;
using namespace people;
using namespace variable;
}  // namespace design_store
namespace schema_change {
using namespace data;
using namespace design_store;
using namespace mail;
}  // namespace schema_change

namespace protocol {
using namespace schema_change;
using namespace backup;
}  // namespace protocol
namespace compat {
using namespace protocol;
}
namespace engine {
using namespace compat;
}

// Test support reaches every layer, as the tests do.
namespace testing {
using namespace engine;
}
}  // namespace velk::core
