#pragma once
// What makes a settings store refuse writes, for tests that must see the refusal.
#include <string>

struct sqlite3;

namespace korvo::testing {

// The disk under SQLite at its worst: while a FaultyDisk lives it is SQLite's default file
// system, and it refuses what a read-only file, a read-only folder or a full disk refuses,
// whoever runs the tests (root writes to read-only files).

class FaultyDisk {
 public:
  enum Fault : unsigned {
    kReadOnlyFiles = 1,  // databases open read-only, as a file without write permission does
    kNoNewFiles = 2,     // no file can be created: the WAL and its index never appear
    kFullDisk = 4,       // writes to the WAL fail as on a full disk, so a commit fails
  };

  FaultyDisk();
  ~FaultyDisk();
  FaultyDisk(const FaultyDisk&) = delete;
  FaultyDisk& operator=(const FaultyDisk&) = delete;

  void Set(unsigned faults);
};

// Another process's connection to the store, holding its write lock while it lives.
class WriteLock {
 public:
  explicit WriteLock(const std::string& path);
  ~WriteLock();
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;
  bool Held() const { return held_; }

 private:
  sqlite3* db_ = nullptr;
  bool held_ = false;
};

}  // namespace korvo::testing
