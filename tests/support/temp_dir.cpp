/*
 * Ties files, the registry and the error sink to the lifetime of test objects: constructors set
 * them up and destructors undo it. TempRegistry relies on member order: dir_ comes before path_,
 * so the folder exists when the path is built, and is removed only after the destructor body has
 * closed the store.
 */
#include "support/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/registry.h"
#include "platform/utf.h"

namespace korvo::testing {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // mkdtemp overwrites the X's in place, so the pattern must be writable.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/korvo-test-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::WriteFile(const std::string& name, const std::string& bytes) const {
  std::string full = path_ + "/" + name;
  std::filesystem::create_directories(std::filesystem::path(full).parent_path());
  FILE* f = std::fopen(full.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + full);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return full;
}

std::u16string TempDir::WriteFile16(const std::string& name, const std::string& bytes) const {
  return FromUtf8(WriteFile(name, bytes));
}

TempRegistry::TempRegistry() : path_(dir_.Path() + "/registry.sqlite3") {
  if (!TheRegistry().Open(path_)) throw std::runtime_error("cannot open a registry in " + path_);
}

TempRegistry::~TempRegistry() { TheRegistry().Close(); }

CapturedErrors::CapturedErrors() {
  // The sink holds this object's address, so the destructor has to put the previous one back.
  previous_ = SetErrorSink([this](const std::u16string& message) {
    last_ = message;
    ++count_;
  });
}

CapturedErrors::~CapturedErrors() { SetErrorSink(std::move(previous_)); }

}  // namespace korvo::testing
