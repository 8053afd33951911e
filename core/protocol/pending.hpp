// Stand-ins for argument and answer records whose areas have not delivered them yet.
#pragma once

namespace velk::core {

// A catalogue row whose record is PendingArgs or PendingData names a kind this build knows by
// name but cannot read or write yet: its readers refuse and its writers fail. Replacing the
// stand-in in the catalogue row with the real record is all it takes once the record exists.
struct PendingArgs {
  bool operator==(const PendingArgs&) const = default;
};
struct PendingData {
  bool operator==(const PendingData&) const = default;
};

}  // namespace velk::core
