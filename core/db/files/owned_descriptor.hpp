// A file descriptor closed when it goes out of scope. Never one of a database file SQLite has open:
// closing it would drop every lock SQLite holds on that file in this process.
#pragma once

#include <unistd.h>

namespace velk::core::db {

struct OwnedDescriptor {
  int fd = -1;
  explicit OwnedDescriptor(int f) : fd(f) {}
  OwnedDescriptor(const OwnedDescriptor&) = delete;
  OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
  ~OwnedDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace velk::core::db
