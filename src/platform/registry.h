#pragma once
// The settings store: a registry of keys and typed values kept in one SQLite file.
// Key paths use backslashes ("Software\Korvo\korvo-reader\Parameters"); key and value
// names compare case-insensitively (ASCII). Every write is its own transaction unless a
// Batch groups several, so a crash never leaves a write half done.
#include <cstdint>
#include <functional>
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

  // Opens (and creates) the store; false when the file is not a usable store: no database, or a
  // database of another program, which is left as it is. A store that can be read but not
  // written (a read-only file or folder, a full disk) opens read-only, without WAL.
  // A closed registry answers every read with "missing" and refuses writes.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  bool IsReadOnly() const { return readOnly_; }
  const std::string& Path() const { return path_; }
  // Why Open failed, why the store is read-only, or why the last failed write failed.
  const std::string& LastError() const { return lastError_; }

  // How long a write waits for another process's transaction before it fails.
  void SetBusyTimeout(int milliseconds);
  // Told the reason whenever a write (or a batch) fails to reach the store.
  using FailureHandler = std::function<void(const std::string& reason)>;
  void SetFailureHandler(FailureHandler handler) { failureHandler_ = std::move(handler); }

  bool KeyExists(const std::u16string& key);
  bool CreateKey(const std::u16string& key);
  bool DeleteKey(const std::u16string& key);  // with its subkeys and values

  // A number read as a string is its (signed) decimal text, and a string of decimal text reads
  // as a number, so a value written from the command line serves whichever type a reader wants.
  bool GetNumber(const std::u16string& key, const std::u16string& name, uint32_t* out);
  bool GetString(const std::u16string& key, const std::u16string& name, std::u16string* out);
  // The value as stored, with its type.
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
    // Ends the batch early; true when every write in it has reached the store (inside an outer
    // batch: has not failed so far).
    bool Commit();

   private:
    Registry& registry_;
    bool active_;
  };

 private:
  struct Statements;
  enum class Contents { Empty, Store, NoStore, Unreadable };
  sqlite3* Connect(const std::string& name, int flags, Contents* contents);
  bool MakeWritable(sqlite3* db);
  bool Begin();
  bool End();
  void Fail(const std::string& reason);
  int64_t FindKey(const std::string& path);
  int64_t MakeKey(const std::string& path);
  bool SetValue(const std::u16string& key, const std::u16string& name, const Value& value);

  sqlite3* db_ = nullptr;
  std::string path_;
  std::string lastError_;
  std::string readOnlyReason_;
  bool readOnly_ = false;
  int busyTimeoutMs_ = 5000;
  int batchDepth_ = 0;
  bool batchFailed_ = false;
  FailureHandler failureHandler_;
  std::unique_ptr<Statements> statements_;
};

// Decimal text as the command line writes a number: an optional "-", digits, and a value that
// fits 32 bits (negative values as their two's complement).
bool ParseDecimal(const std::u16string& text, uint32_t* out);

// The process-wide store that settings and book records use.
Registry& TheRegistry();

}  // namespace korvo
