#include "platform/registry.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/utf.h"

namespace korvo {

namespace {

const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS registry_keys("
    "  id INTEGER PRIMARY KEY,"
    "  parent INTEGER NOT NULL,"
    "  path TEXT NOT NULL UNIQUE COLLATE NOCASE,"
    "  name TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS registry_keys_parent ON registry_keys(parent);"
    "CREATE TABLE IF NOT EXISTS registry_values("
    "  key INTEGER NOT NULL,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  number INTEGER,"
    "  text TEXT,"
    "  PRIMARY KEY(key, name));";

const char kSubtree[] =
    "WITH RECURSIVE subtree(id) AS (SELECT ?1 UNION ALL "
    "SELECT k.id FROM registry_keys k JOIN subtree s ON k.parent = s.id) ";

void MakeDirectories(const std::string& file) {
  for (size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1)) {
    ::mkdir(file.substr(0, slash).c_str(), 0700);
  }
}

std::string Trimmed(const std::u16string& key) {
  std::string path = ToUtf8(key);
  while (!path.empty() && path.back() == '\\') path.pop_back();
  while (!path.empty() && path.front() == '\\') path.erase(0, 1);
  return path;
}

}  // namespace

struct Registry::Statements {
  sqlite3_stmt* findKey = nullptr;
  sqlite3_stmt* insertKey = nullptr;
  sqlite3_stmt* getValue = nullptr;
  sqlite3_stmt* setValue = nullptr;
  sqlite3_stmt* deleteValue = nullptr;
  sqlite3_stmt* listValues = nullptr;
  sqlite3_stmt* listKeys = nullptr;
  sqlite3_stmt* deleteValues = nullptr;
  sqlite3_stmt* deleteKeys = nullptr;

  ~Statements() {
    for (sqlite3_stmt* s : {findKey, insertKey, getValue, setValue, deleteValue, listValues, listKeys,
                            deleteValues, deleteKeys}) {
      sqlite3_finalize(s);
    }
  }
};

namespace {

// Resets a cached statement when the scope ends, whatever path leaves it.
class Use {
 public:
  explicit Use(sqlite3_stmt* s) : s_(s) {}
  ~Use() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  sqlite3_stmt* operator->() const { return s_; }
  operator sqlite3_stmt*() const { return s_; }

 private:
  sqlite3_stmt* s_;
};

void BindText(sqlite3_stmt* s, int index, const std::string& text) {
  sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::u16string ColumnText(sqlite3_stmt* s, int column) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
  return p ? FromUtf8(std::string(p, sqlite3_column_bytes(s, column))) : std::u16string();
}

}  // namespace

Registry::Registry() = default;
Registry::~Registry() { Close(); }

std::string Registry::Location(const std::string& commandLinePath) {
  if (!commandLinePath.empty()) return commandLinePath;
  if (const char* env = std::getenv("KORVO_REGISTRY"); env && *env) return env;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::string(xdg) + "/korvo/registry.sqlite3";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/korvo/registry.sqlite3";
}

bool Registry::Open(const std::string& path) {
  Close();
  MakeDirectories(path);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  sqlite3_busy_timeout(db, 5000);
  // A commit is safe on disk once it is in the write-ahead log (synchronous=FULL). Folding
  // the log into the file as the last connection closes would keep the program waiting on
  // the disk after its window has gone; SQLite folds it in by itself as the log grows.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // The schema is only created when the file is a database (or empty); anything else stays untouched.
  if (sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  auto st = std::make_unique<Statements>();
  std::string deleteValues = std::string(kSubtree) + "DELETE FROM registry_values WHERE key IN subtree";
  std::string deleteKeys = std::string(kSubtree) + "DELETE FROM registry_keys WHERE id IN subtree";
  struct {
    sqlite3_stmt** target;
    const char* sql;
  } prepared[] = {
      {&st->findKey, "SELECT id FROM registry_keys WHERE path = ?1"},
      {&st->insertKey, "INSERT INTO registry_keys(parent, path, name) VALUES(?1, ?2, ?3)"},
      {&st->getValue, "SELECT number, text FROM registry_values WHERE key = ?1 AND name = ?2"},
      {&st->setValue, "INSERT INTO registry_values(key, name, number, text) VALUES(?1, ?2, ?3, ?4) "
                      "ON CONFLICT(key, name) DO UPDATE SET number = excluded.number, text = excluded.text"},
      {&st->deleteValue, "DELETE FROM registry_values WHERE key = ?1 AND name = ?2"},
      {&st->listValues, "SELECT name, number, text FROM registry_values WHERE key = ?1 ORDER BY rowid"},
      {&st->listKeys, "SELECT name FROM registry_keys WHERE parent = ?1 ORDER BY id"},
      {&st->deleteValues, deleteValues.c_str()},
      {&st->deleteKeys, deleteKeys.c_str()},
  };
  for (auto& p : prepared) {
    if (sqlite3_prepare_v2(db, p.sql, -1, p.target, nullptr) != SQLITE_OK) {
      st.reset();
      sqlite3_close(db);
      return false;
    }
  }
  db_ = db;
  path_ = path;
  statements_ = std::move(st);
  return true;
}

void Registry::Close() {
  statements_.reset();
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  batchDepth_ = 0;
}

bool Registry::Begin() {
  if (!db_) return false;
  if (batchDepth_++ == 0) {
    batchFailed_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK;
  }
  return !batchFailed_;
}

void Registry::Commit() {
  if (!db_ || batchDepth_ == 0) return;
  if (--batchDepth_ == 0) {
    if (batchFailed_ || sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    batchFailed_ = false;
  }
}

Registry::Batch::Batch(Registry& registry) : registry_(registry) { registry_.Begin(); }
Registry::Batch::~Batch() { registry_.Commit(); }

int64_t Registry::FindKey(const std::string& path) {
  if (!db_) return -1;
  if (path.empty()) return 0;  // the root
  Use s(statements_->findKey);
  BindText(s, 1, path);
  return sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
}

int64_t Registry::MakeKey(const std::string& path) {
  int64_t id = FindKey(path);
  if (id >= 0 || !db_) return id;
  size_t slash = path.rfind('\\');
  int64_t parent = slash == std::string::npos ? 0 : MakeKey(path.substr(0, slash));
  if (parent < 0) return -1;
  Use s(statements_->insertKey);
  sqlite3_bind_int64(s, 1, parent);
  BindText(s, 2, path);
  BindText(s, 3, slash == std::string::npos ? path : path.substr(slash + 1));
  if (sqlite3_step(s) != SQLITE_DONE) {
    batchFailed_ = true;
    return -1;
  }
  return sqlite3_last_insert_rowid(db_);
}

bool Registry::KeyExists(const std::u16string& key) { return FindKey(Trimmed(key)) >= 0; }

bool Registry::CreateKey(const std::u16string& key) {
  Batch batch(*this);
  return !batchFailed_ && MakeKey(Trimmed(key)) >= 0;
}

bool Registry::DeleteKey(const std::u16string& key) {
  std::string path = Trimmed(key);
  if (path.empty()) return false;
  Batch batch(*this);
  int64_t id = batchFailed_ ? -1 : FindKey(path);
  if (id <= 0) return false;
  for (sqlite3_stmt* statement : {statements_->deleteValues, statements_->deleteKeys}) {
    Use s(statement);
    sqlite3_bind_int64(s, 1, id);
    if (sqlite3_step(s) != SQLITE_DONE) batchFailed_ = true;
  }
  return !batchFailed_;
}

bool Registry::GetValue(const std::u16string& key, const std::u16string& name, Value* out) {
  int64_t id = FindKey(Trimmed(key));
  if (id < 0) return false;
  Use s(statements_->getValue);
  sqlite3_bind_int64(s, 1, id);
  BindText(s, 2, ToUtf8(name));
  if (sqlite3_step(s) != SQLITE_ROW) return false;
  out->name = name;
  out->isNumber = sqlite3_column_type(s, 0) != SQLITE_NULL;
  out->number = out->isNumber ? static_cast<uint32_t>(sqlite3_column_int64(s, 0)) : 0;
  out->text = out->isNumber ? std::u16string() : ColumnText(s, 1);
  return true;
}

bool Registry::GetNumber(const std::u16string& key, const std::u16string& name, uint32_t* out) {
  Value v;
  if (!GetValue(key, name, &v) || !v.isNumber) return false;
  *out = v.number;
  return true;
}

bool Registry::GetString(const std::u16string& key, const std::u16string& name, std::u16string* out) {
  Value v;
  if (!GetValue(key, name, &v) || v.isNumber) return false;
  *out = v.text;
  return true;
}

bool Registry::SetValue(const std::u16string& key, const std::u16string& name, const Value& value) {
  Batch batch(*this);
  int64_t id = batchFailed_ ? -1 : MakeKey(Trimmed(key));
  if (id < 0) return false;
  Use s(statements_->setValue);
  sqlite3_bind_int64(s, 1, id);
  BindText(s, 2, ToUtf8(name));
  if (value.isNumber) {
    sqlite3_bind_int64(s, 3, value.number);
    sqlite3_bind_null(s, 4);
  } else {
    sqlite3_bind_null(s, 3);
    BindText(s, 4, ToUtf8(value.text));
  }
  if (sqlite3_step(s) != SQLITE_DONE) batchFailed_ = true;
  return !batchFailed_;
}

bool Registry::SetNumber(const std::u16string& key, const std::u16string& name, uint32_t value) {
  Value v;
  v.isNumber = true;
  v.number = value;
  return SetValue(key, name, v);
}

bool Registry::SetString(const std::u16string& key, const std::u16string& name, const std::u16string& value) {
  Value v;
  v.text = value;
  return SetValue(key, name, v);
}

bool Registry::DeleteValue(const std::u16string& key, const std::u16string& name) {
  Batch batch(*this);
  int64_t id = batchFailed_ ? -1 : FindKey(Trimmed(key));
  if (id < 0) return false;
  Use s(statements_->deleteValue);
  sqlite3_bind_int64(s, 1, id);
  BindText(s, 2, ToUtf8(name));
  if (sqlite3_step(s) != SQLITE_DONE) batchFailed_ = true;
  return !batchFailed_ && sqlite3_changes(db_) > 0;
}

std::vector<Registry::Value> Registry::Values(const std::u16string& key) {
  std::vector<Value> values;
  int64_t id = FindKey(Trimmed(key));
  if (id < 0) return values;
  Use s(statements_->listValues);
  sqlite3_bind_int64(s, 1, id);
  while (sqlite3_step(s) == SQLITE_ROW) {
    Value v;
    v.name = ColumnText(s, 0);
    v.isNumber = sqlite3_column_type(s, 1) != SQLITE_NULL;
    if (v.isNumber) {
      v.number = static_cast<uint32_t>(sqlite3_column_int64(s, 1));
    } else {
      v.text = ColumnText(s, 2);
    }
    values.push_back(std::move(v));
  }
  return values;
}

std::vector<std::u16string> Registry::Subkeys(const std::u16string& key) {
  std::vector<std::u16string> keys;
  int64_t id = FindKey(Trimmed(key));
  if (id < 0) return keys;
  Use s(statements_->listKeys);
  sqlite3_bind_int64(s, 1, id);
  while (sqlite3_step(s) == SQLITE_ROW) keys.push_back(ColumnText(s, 0));
  return keys;
}

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace korvo
