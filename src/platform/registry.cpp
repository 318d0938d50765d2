/*
 * Stores a tree of named keys with number or text values in two SQLite tables, over one connection
 * whose statements are prepared once per open. Open probes the file, then makes it writable or
 * falls back to reading it. A path is trimmed, turned into UTF-8 and resolved to a key id, which
 * then selects values or subkeys. Writes run between Begin and End, which share a depth and a
 * failure flag, so an inner error reaches the outermost End, the one that commits or rolls back.
 * Reads skip that bracket and see a batch's uncommitted writes through the same connection.
 */
#include "platform/registry.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/utf.h"

namespace korvo {

namespace {

// A key row holds its full path for lookup and its last component for listing; top-level keys have
// parent 0, which has no row itself. A value row fills either number or text and leaves the other
// NULL, and that is how its type is stored. The primary key on (key, name) is also the conflict
// target that setValue needs.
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

// Prefix for the two recursive deletes: it yields the key bound as ?1 and all keys below it. UNION
// ALL drops no duplicates, so it ends only because parent links form no cycle; MakeKey inserts a
// parent before its child.
const char kSubtree[] =
    "WITH RECURSIVE subtree(id) AS (SELECT ?1 UNION ALL "
    "SELECT k.id FROM registry_keys k JOIN subtree s ON k.parent = s.id) ";

// For "/a/b/c.db" this makes "/a" and "/a/b"; the search starts at 1 to skip the leading slash.
// Results are ignored because a folder that exists already also reports an error, and a real
// failure shows up when SQLite opens the file.
void MakeDirectories(const std::string& file) {
  for (size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1)) {
    ::mkdir(file.substr(0, slash).c_str(), 0700);
  }
}

// Turns "\Software\Korvo\" into "Software\Korvo", so both spellings find the same row. A key of
// backslashes alone becomes empty, which FindKey takes as the root.
std::string Trimmed(const std::u16string& key) {
  std::string path = ToUtf8(key);
  while (!path.empty() && path.back() == '\\') path.pop_back();
  while (!path.empty() && path.front() == '\\') path.erase(0, 1);
  return path;
}

}  // namespace

// Must be destroyed before its connection is closed: sqlite3_close refuses while a prepared
// statement is left.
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
      // Finalizing null does nothing, so a set that was only partly prepared can be destroyed too.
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
    // A statement left on a row would keep its read transaction open. Clearing the bindings keeps
    // one call's values out of the next.
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  sqlite3_stmt* operator->() const { return s_; }
  operator sqlite3_stmt*() const { return s_; }

 private:
  sqlite3_stmt* s_;
};

void BindText(sqlite3_stmt* s, int index, const std::string& text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because callers pass temporaries
  // such as ToUtf8(name) that are gone before the step.
  sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::u16string ColumnText(sqlite3_stmt* s, int column) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
  // The byte count is asked for after the text, so it measures the UTF-8 form just fetched. A NULL
  // column gives an empty string.
  return p ? FromUtf8(std::string(p, sqlite3_column_bytes(s, column))) : std::u16string();
}

}  // namespace

Registry::Registry() = default;
Registry::~Registry() { Close(); }

std::string Registry::Location(const std::string& commandLinePath) {
  if (!commandLinePath.empty()) return commandLinePath;
  // A variable that is set but empty counts as unset, here and below.
  if (const char* env = std::getenv("KORVO_REGISTRY"); env && *env) return env;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::string(xdg) + "/korvo/registry.sqlite3";
  const char* home = std::getenv("HOME");
  // Without HOME the path is relative to the current directory.
  return std::string(home && *home ? home : ".") + "/.config/korvo/registry.sqlite3";
}

namespace {

// The file's name as an SQLite URI, which can ask for a read-only or an immutable open.
std::string FileUri(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = path.compare(0, 1, "/") == 0 ? "file://" : "file:";
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/._~-", c)) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0xF];
    }
  }
  return uri;
}

}  // namespace

// Opens the file and looks at what it holds without writing to it; null when that cannot be
// done or the file is no store of ours.
sqlite3* Registry::Connect(const std::string& name, int flags, Contents* contents) {
  *contents = Contents::Unreadable;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(name.c_str(), &db, flags | SQLITE_OPEN_FULLMUTEX, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, busyTimeoutMs_);
    // A commit is safe on disk once it is in the write-ahead log (synchronous=FULL). Folding
    // the log into the file as the last connection closes would keep the program waiting on
    // the disk after its window has gone; SQLite folds it in by itself as the log grows.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // Anything but the store's own tables and SQLite's makes it another program's database.
    sqlite3_stmt* s = nullptr;
    // Opening is lazy, so this query is also the first real read of the file and the place where a
    // non-database is noticed. Indexes are judged by tbl_name, the table they belong to, so
    // registry_keys_parent passes as the store's own.
    int rc = sqlite3_prepare_v2(db,
                                "SELECT count(*), count(CASE WHEN lower(tbl_name) NOT IN "
                                "('registry_keys', 'registry_values') AND name NOT LIKE 'sqlite^_%' ESCAPE '^' "
                                "THEN 1 END) FROM sqlite_master",
                                -1, &s, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
    // The foreign count is tested first: one foreign entry is enough for NoStore, even beside our
    // tables. A store made from kSchema counts 5 and 0 (two tables, one named index, two automatic
    // ones) and is a Store; 0 and 0 is Empty.
    if (rc == SQLITE_ROW) {
      *contents = sqlite3_column_int(s, 1) > 0   ? Contents::NoStore
                  : sqlite3_column_int(s, 0) > 0 ? Contents::Store
                                                 : Contents::Empty;
    } else if (sqlite3_errcode(db) == SQLITE_NOTADB) {
      *contents = Contents::NoStore;
    }
    // Copied now because the message belongs to the connection and does not outlive the calls
    // below.
    const std::string reason = rc == SQLITE_ROW ? "not a settings store" : sqlite3_errmsg(db);
    sqlite3_finalize(s);
    if (*contents == Contents::Empty || *contents == Contents::Store) return db;
    lastError_ = reason;
  } else {
    // A failed open usually still hands back a handle that carries the message and has to be
    // closed; it is null only when memory ran out.
    lastError_ = db ? sqlite3_errmsg(db) : "out of memory";
  }
  sqlite3_close(db);
  return nullptr;
}

// Switches the store to WAL and makes its tables; false when the file cannot take that.
bool Registry::MakeWritable(sqlite3* db) {
  // SQLite may grant a read-write request as read-only when the file is write-protected, so a
  // successful open proves nothing about writing.
  if (sqlite3_db_readonly(db, "main") == 1) {
    lastError_ = "the file is read-only";
    return false;
  }
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &s, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(s);
  // Where the WAL side files cannot be made, the journal mode stays what it was.
  const bool wal =
      rc == SQLITE_ROW && sqlite3_stricmp(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "wal") == 0;
  // Set even when WAL is on, because the message must be read before the statement goes; Open
  // overwrites it once it succeeds.
  lastError_ = rc == SQLITE_ROW ? "no WAL journal can be kept beside it" : sqlite3_errmsg(db);
  sqlite3_finalize(s);
  if (!wal) return false;
  // The synchronous setting belongs to the connection and not to the file, so it is made on each
  // open. The schema leaves existing tables as they are.
  if (sqlite3_exec(db, "PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr) == SQLITE_OK &&
      sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK) {
    return true;
  }
  lastError_ = sqlite3_errmsg(db);
  return false;
}

bool Registry::Open(const std::string& path) {
  // Closing first means that a failed Open leaves the registry closed, not on the former store.
  Close();
  // A pipe or a device would block the open or be read as garbage: only a regular file, or
  // none yet, can be the store.
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    lastError_ = "not a regular file";
    return false;
  }
  MakeDirectories(path);
  Contents contents;
  sqlite3* db = Connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &contents);
  if (!db && contents == Contents::NoStore) return false;  // someone else's file stays untouched
  if (!db || !MakeWritable(db)) {
    // What cannot be written may still be read: plainly, else as a file nobody changes, which
    // also reads a WAL store whose side files cannot be made.
    const std::string reason = lastError_;
    // The reason was copied above because the attempts below overwrite lastError_. The handle may
    // be null here, which sqlite3_close accepts.
    sqlite3_close(db);
    db = nullptr;
    for (const char* query : {"?mode=ro", "?mode=ro&immutable=1"}) {
      db = Connect(FileUri(path) + query, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, &contents);
      if (db || contents == Contents::NoStore) break;
    }
    if (!db) {
      // NoStore keeps the message Connect just set; otherwise the caller gets the reason of the
      // writable attempt.
      if (contents != Contents::NoStore) lastError_ = reason;
      return false;
    }
    if (contents == Contents::Empty) {
      // Nothing to read: an empty store in memory stands in for it.
      sqlite3_close(db);
      db = nullptr;
      if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK ||
          sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        lastError_ = sqlite3_errmsg(db);
        sqlite3_close(db);
        return false;
      }
    }
    readOnly_ = true;
    readOnlyReason_ = reason;
  }
  auto st = std::make_unique<Statements>();
  // Both strings are named locals because the table below keeps only their c_str() pointers, which
  // must stay valid until the loop has prepared them.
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
      // A store that lacks one of the tables and was opened read-only ends here. Close cannot
      // clean up, since db_ is not set yet, so the statements go first, then the connection, then
      // the read-only state.
      lastError_ = sqlite3_errmsg(db);
      st.reset();
      sqlite3_close(db);
      readOnly_ = false;
      readOnlyReason_.clear();
      return false;
    }
  }
  db_ = db;
  path_ = path;
  statements_ = std::move(st);
  // Empty for a writable store, which also clears messages left by the steps above.
  lastError_ = readOnlyReason_;
  return true;
}

void Registry::Close() {
  // Statements go before the connection that owns them. Closing inside a batch discards its
  // uncommitted writes, and with the depth back at 0 the batch's later End returns false. The busy
  // timeout and the failure handler are kept for the next Open.
  statements_.reset();
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  batchDepth_ = 0;
  batchFailed_ = false;
  readOnly_ = false;
  readOnlyReason_.clear();
  lastError_.clear();
}

void Registry::SetBusyTimeout(int milliseconds) {
  // Remembered as well as applied, because Connect gives it to each new connection.
  busyTimeoutMs_ = milliseconds;
  if (db_) sqlite3_busy_timeout(db_, milliseconds);
}

// The first failure of a transaction names its reason; the rest of it is not carried out.
void Registry::Fail(const std::string& reason) {
  // Meant to be called between Begin and the outermost End, which clears the flag. A flag set
  // outside would make the next write fail before it starts.
  if (!batchFailed_) lastError_ = reason;
  batchFailed_ = true;
}

// Starts a write, or joins the batch it is part of; false when it cannot be made.
bool Registry::Begin() {
  if (!db_) {
    lastError_ = "the settings store is not open";
    return false;
  }
  // The depth goes up even when the write is then refused, so callers must call End whatever Begin
  // returned. Only a closed store leaves it alone, and End checks for that.
  if (batchDepth_++ == 0) {
    if (readOnly_) {
      Fail("the store can only be read (" + readOnlyReason_ + ")");
    } else if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
      Fail(sqlite3_errmsg(db_));
    }
  }
  return !batchFailed_;
}

// Ends a write begun by Begin: the outermost one commits, or rolls back what a failure left.
// True only once the writes are in the store (inside a batch: while nothing has failed).
bool Registry::End() {
  if (!db_ || batchDepth_ == 0) return false;
  // With one Batch open, SetNumber raises the depth from 1 to 2 and brings it back to 1 here
  // without a commit; the Batch's own End reaches 0 and commits.
  if (--batchDepth_ > 0) return !batchFailed_;
  if (!batchFailed_ && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    Fail(sqlite3_errmsg(db_));
  }
  const bool failed = batchFailed_;
  // Cleared before the handler runs, so a write made from the handler starts afresh.
  batchFailed_ = false;
  if (!failed) return true;
  // Autocommit is on when no transaction is open, as after a failed BEGIN or when SQLite has
  // already rolled back itself; a ROLLBACK would then be an error.
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  if (failureHandler_) failureHandler_(lastError_);
  return false;
}

// active_ follows IsOpen and not the result of Begin: on an open store Begin counts the depth even
// when it fails, so an End is owed.
Registry::Batch::Batch(Registry& registry) : registry_(registry), active_(registry.IsOpen()) {
  registry_.Begin();
}
Registry::Batch::~Batch() { Commit(); }

bool Registry::Batch::Commit() {
  if (!active_) return false;
  // Lets End run once per batch. Otherwise the destructor after an explicit Commit would lower the
  // depth of an outer batch.
  active_ = false;
  return registry_.End();
}

int64_t Registry::FindKey(const std::string& path) {
  if (!db_) return -1;
  if (path.empty()) return 0;  // the root
  Use s(statements_->findKey);
  BindText(s, 1, path);
  // Stored ids start at 1, so 0 stays free for the root; -1 stands for a missing key as well as
  // for a failed lookup.
  return sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
}

// Creates missing ancestors first: for "Software\Korvo" it recurses to "Software", inserts that
// under parent 0, then inserts the full path under the new id. Needs a write begun by Begin, so
// that a failure halfway takes the new ancestors back too.
int64_t Registry::MakeKey(const std::string& path) {
  int64_t id = FindKey(path);
  if (id >= 0 || !db_) return id;
  size_t slash = path.rfind('\\');
  int64_t parent = slash == std::string::npos ? 0 : MakeKey(path.substr(0, slash));
  if (parent < 0) return -1;
  // Bound only after the recursion has returned, because the inner calls use the same cached
  // statement.
  Use s(statements_->insertKey);
  sqlite3_bind_int64(s, 1, parent);
  BindText(s, 2, path);
  BindText(s, 3, slash == std::string::npos ? path : path.substr(slash + 1));
  if (sqlite3_step(s) != SQLITE_DONE) {
    Fail(sqlite3_errmsg(db_));
    return -1;
  }
  return sqlite3_last_insert_rowid(db_);
}

// The root exists whenever the store is open; a closed store has no keys.
bool Registry::KeyExists(const std::u16string& key) { return FindKey(Trimmed(key)) >= 0; }

bool Registry::CreateKey(const std::u16string& key) {
  // MakeKey's result can be dropped, as a failed insert has set the flag that End reports. A key
  // that exists already counts as success.
  if (Begin()) MakeKey(Trimmed(key));
  return End();
}

bool Registry::DeleteKey(const std::u16string& key) {
  std::string path = Trimmed(key);
  // The root is refused: its id 0 would make the subtree cover the whole store.
  if (path.empty()) return false;
  bool found = false;
  if (Begin()) {
    const int64_t id = FindKey(path);
    found = id > 0;
    // Values go first, because their delete finds the subtree through registry_keys; with the key
    // rows gone, the values below would stay behind as orphans.
    for (sqlite3_stmt* statement : {statements_->deleteValues, statements_->deleteKeys}) {
      if (!found) break;
      Use s(statement);
      sqlite3_bind_int64(s, 1, id);
      if (sqlite3_step(s) != SQLITE_DONE) Fail(sqlite3_errmsg(db_));
    }
  }
  // End comes first so that it runs even when nothing was found; the transaction must be closed
  // either way.
  return End() && found;
}

bool Registry::GetValue(const std::u16string& key, const std::u16string& name, Value* out) {
  int64_t id = FindKey(Trimmed(key));
  if (id < 0) return false;
  Use s(statements_->getValue);
  sqlite3_bind_int64(s, 1, id);
  BindText(s, 2, ToUtf8(name));
  if (sqlite3_step(s) != SQLITE_ROW) return false;
  // This is the caller's spelling, which may differ in case from the stored one; Values returns
  // the stored one.
  out->name = name;
  out->isNumber = sqlite3_column_type(s, 0) != SQLITE_NULL;
  out->number = out->isNumber ? static_cast<uint32_t>(sqlite3_column_int64(s, 0)) : 0;
  out->text = out->isNumber ? std::u16string() : ColumnText(s, 1);
  return true;
}

bool Registry::GetNumber(const std::u16string& key, const std::u16string& name, uint32_t* out) {
  Value v;
  if (!GetValue(key, name, &v)) return false;
  // Text that is no decimal number gives false, just like a missing value.
  if (!v.isNumber) return ParseDecimal(v.text, out);
  *out = v.number;
  return true;
}

// Numbers are shown as signed: a stored 4294967295 reads as "-1", which ParseDecimal turns back
// into 4294967295.
bool Registry::GetString(const std::u16string& key, const std::u16string& name, std::u16string* out) {
  Value v;
  if (!GetValue(key, name, &v)) return false;
  *out = v.isNumber ? FromUtf8(std::to_string(static_cast<int32_t>(v.number))) : v.text;
  return true;
}

bool Registry::SetValue(const std::u16string& key, const std::u16string& name, const Value& value) {
  if (Begin()) {
    const int64_t id = MakeKey(Trimmed(key));
    if (id >= 0) {
      Use s(statements_->setValue);
      sqlite3_bind_int64(s, 1, id);
      BindText(s, 2, ToUtf8(name));
      // One column is bound and the other set to NULL, so overwriting a number with text leaves no
      // old number that would still decide the type. The name inside value is not used.
      if (value.isNumber) {
        sqlite3_bind_int64(s, 3, value.number);
        sqlite3_bind_null(s, 4);
      } else {
        sqlite3_bind_null(s, 3);
        BindText(s, 4, ToUtf8(value.text));
      }
      if (sqlite3_step(s) != SQLITE_DONE) Fail(sqlite3_errmsg(db_));
    }
  }
  return End();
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
  bool removed = false;
  if (Begin()) {
    // Looks the key up without making it, so deleting from a missing key leaves no empty key
    // behind.
    const int64_t id = FindKey(Trimmed(key));
    if (id >= 0) {
      Use s(statements_->deleteValue);
      sqlite3_bind_int64(s, 1, id);
      BindText(s, 2, ToUtf8(name));
      if (sqlite3_step(s) != SQLITE_DONE) {
        Fail(sqlite3_errmsg(db_));
      } else {
        // Read right after the step, since it counts the rows of the latest change; 0 means there
        // was no such value.
        removed = sqlite3_changes(db_) > 0;
      }
    }
  }
  return End() && removed;
}

std::vector<Registry::Value> Registry::Values(const std::u16string& key) {
  std::vector<Value> values;
  int64_t id = FindKey(Trimmed(key));
  if (id < 0) return values;
  // Rows come in rowid order. Overwriting a value updates its row in place, so it keeps its
  // position in the list.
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
  // Gives direct children only, by their last path component and in order of creation.
  Use s(statements_->listKeys);
  sqlite3_bind_int64(s, 1, id);
  while (sqlite3_step(s) == SQLITE_ROW) keys.push_back(ColumnText(s, 0));
  return keys;
}

bool ParseDecimal(const std::u16string& text, uint32_t* out) {
  size_t i = !text.empty() && text[0] == u'-' ? 1 : 0;
  // Refuses both an empty text and a lone "-".
  if (i == text.size()) return false;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    value = value * 10 + (text[i] - u'0');
    // Checked after each digit, so value cannot overflow 64 bits however long the text is.
    // "4294967295" passes, "4294967296" does not.
    if (value > int64_t{UINT32_MAX}) return false;
  }
  if (text[0] == u'-') {
    // "-2147483648" is accepted and gives 0x80000000; "-2147483649" is refused.
    if (value > int64_t{1} << 31) return false;
    value = -value;
  }
  *out = static_cast<uint32_t>(value);
  return true;
}

Registry& TheRegistry() {
  // Built on the first call and closed until someone calls Open; its destructor closes the store
  // at normal program exit.
  static Registry registry;
  return registry;
}

}  // namespace korvo
