#include "app/reader_setup.h"

#include "document/book.h"
#include "fiction_book/fiction_book_format.h"
#include "pictures/picture_formats.h"
#include "plain_text/plain_text_format.h"
#include "platform/parameters.h"
#include "platform/registry.h"
#include "platform/settings.h"
#include "sources/block_size.h"

namespace korvo {

bool OpenSettingsStore(const std::string& registryPath) {
  const std::string location = Registry::Location(registryPath);
  Registry& registry = TheRegistry();
  if (registry.IsOpen() && registry.Path() == location) return true;
  return registry.Open(location);
}

std::string SettingsStoreError(const std::string& registryPath) {
  return "Can't open settings store '" + Registry::Location(registryPath) + "': " + TheRegistry().LastError();
}

void RegisterBookFormats() {
  RegisterFictionBookFormat();
  RegisterPictureFormats();
  RegisterPlainTextFormats();  // takes any bytes, so it is asked last
}

void PrepareBooks(RecordAccess records) {
  RegisterBookFormats();
  InitBlockSize(static_cast<uint32_t>(Settings::GetInt(param::kSection, param::kFileBufSize, 16384)));
  Book::SetRecordFactory(records == RecordAccess::ReadOnly ? &BookmarkStore::LoadReadOnly : &BookmarkStore::Load);
}

}  // namespace korvo
