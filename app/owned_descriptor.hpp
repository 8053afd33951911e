// A file descriptor closed when it goes out of scope.
#pragma once

#include <unistd.h>

namespace velk::app {

struct OwnedDescriptor {
  int fd = -1;
  explicit OwnedDescriptor(int f) : fd(f) {}
  OwnedDescriptor(const OwnedDescriptor&) = delete;
  OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
  ~OwnedDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace velk::app
