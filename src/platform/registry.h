#pragma once
// The settings store: a registry of keys and typed values kept in one SQLite file.
// Key paths use backslashes ("Software\Korvo\korvo-reader\Parameters"); key and value
// names compare case-insensitively (ASCII). Every write is its own transaction unless a
// Batch groups several, so a crash never leaves a write half done.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace korvo {

class Registry {
 public:
  struct Value {
    std::u16string name;
    bool isNumber = false;
    uint32_t number = 0;
    std::u16string text;
  };

  Registry();
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // Where the store lives: the command line's path, else $KORVO_REGISTRY, else
  // $XDG_CONFIG_HOME/korvo/registry.sqlite3, else ~/.config/korvo/registry.sqlite3.
  static std::string Location(const std::string& commandLinePath);

  // Opens (and creates) the store; false when the file is not a usable store. A closed
  // registry answers every read with "missing" and ignores writes.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  const std::string& Path() const { return path_; }

  bool KeyExists(const std::u16string& key);
  bool CreateKey(const std::u16string& key);
  bool DeleteKey(const std::u16string& key);  // with its subkeys and values

  bool GetNumber(const std::u16string& key, const std::u16string& name, uint32_t* out);
  bool GetString(const std::u16string& key, const std::u16string& name, std::u16string* out);
  bool GetValue(const std::u16string& key, const std::u16string& name, Value* out);
  bool SetNumber(const std::u16string& key, const std::u16string& name, uint32_t value);
  bool SetString(const std::u16string& key, const std::u16string& name, const std::u16string& value);
  bool DeleteValue(const std::u16string& key, const std::u16string& name);

  std::vector<Value> Values(const std::u16string& key);
  std::vector<std::u16string> Subkeys(const std::u16string& key);

  // Groups the writes made while it lives into one transaction (nested batches join the outer one).
  class Batch {
   public:
    explicit Batch(Registry& registry);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    Registry& registry_;
  };

 private:
  struct Statements;
  bool Begin();
  void Commit();
  int64_t FindKey(const std::string& path);
  int64_t MakeKey(const std::string& path);
  bool SetValue(const std::u16string& key, const std::u16string& name, const Value& value);

  sqlite3* db_ = nullptr;
  std::string path_;
  int batchDepth_ = 0;
  bool batchFailed_ = false;
  std::unique_ptr<Statements> statements_;
};

// The process-wide store that settings and book records use.
Registry& TheRegistry();

}  // namespace korvo
