#pragma once
// Test fixtures on disk: a temporary folder removed at the end, and a temporary settings
// store that the process-wide registry uses while the fixture lives.
#include <string>

#include "platform/report_error.h"

namespace korvo::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  // Writes the bytes to a file in the folder (sub-folders are created) and returns its full path.
  std::string WriteFile(const std::string& name, const std::string& bytes) const;
  std::u16string WriteFile16(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

class TempRegistry {
 public:
  TempRegistry();
  ~TempRegistry();
  const std::string& Path() const { return path_; }

 private:
  TempDir dir_;
  std::string path_;
};

// Collects what ReportError shows while it lives.
class CapturedErrors {
 public:
  CapturedErrors();
  ~CapturedErrors();
  const std::u16string& Last() const { return last_; }
  int Count() const { return count_; }

 private:
  ErrorSink previous_;
  std::u16string last_;
  int count_ = 0;
};

}  // namespace korvo::testing
