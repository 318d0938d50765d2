/*
 * Shows three drop-down lists and applies the answers to the open book. Each list has "Auto" at
 * index 0, so ids are shifted up by one on the way in and down by one in the getters.
 * RunFileFormat takes the starting values from the book and the stored default; after OK,
 * ApplyFileFormat stores the default, has the book build its document and tells the view.
 */
#include "dialogs/file_format_dialog.h"

#include <QComboBox>
#include <QLabel>

#include "dialogs/dialog_layout.h"
#include "document/book.h"
#include "document/document.h"
#include "platform/parameters.h"
#include "platform/settings.h"
#include "text/code_page.h"
#include "view/reader_view.h"

namespace korvo {

namespace {

// Id n sits at index n + 1, behind "Auto". In a list of "Auto" and two ids, value 1 gives 2 < 3
// and selects index 2; value 2 gives 3, past the end, and selects index 0, as -1 does.
QComboBox* ChoiceList(QWidget* parent, int id, const QStringList& items, int32_t value) {
  auto* list = WithId(new QComboBox(parent), id);
  list->addItems(items);
  list->setCurrentIndex(value >= 0 && value + 1 < list->count() ? value + 1 : 0);
  // The width follows the minimum length set below and not the longest item, so a long name does
  // not widen the dialog.
  list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  list->setMinimumContentsLength(NarrowScreen(parent) ? 6 : 12);
  return list;
}

}  // namespace

FileFormatDialog::FileFormatDialog(QWidget* parent, int32_t format, int32_t encoding, int32_t defaultEncoding)
    : QDialog(parent) {
  setObjectName(QStringLiteral("FileFormat"));
  setWindowTitle(QStringLiteral("File Format"));
  auto* body = new QWidget(this);
  DialogGrid grid(body, true);

  QStringList formats{QStringLiteral("Auto")};
  for (int32_t id = 0; id < FormatCount; ++id) formats.append(QString::fromStdU16String(FormatName(id)));
  QStringList codePages{QStringLiteral("Auto")};
  for (int i = 0; i < CodePageCount(); ++i) {
    // An id without a name still gets an empty item; leaving it out would shift the ids behind it.
    const char16_t* name = CodePageName(i);
    codePages.append(name ? QString::fromStdU16String(name) : QString());
  }
  format_ = ChoiceList(body, kFormat, formats, format);
  grid.Add(BuddyLabel(QStringLiteral("File &format:"), format_, body), format_);
  encoding_ = ChoiceList(body, kEncoding, codePages, encoding);
  grid.Add(BuddyLabel(QStringLiteral("&Encoding:"), encoding_, body), encoding_);
  defaultEncoding_ = ChoiceList(body, kDefaultEncoding, codePages, defaultEncoding);
  grid.Add(BuddyLabel(QStringLiteral("&Default encoding:"), defaultEncoding_, body), defaultEncoding_);
  grid.Layout()->setColumnStretch(1, 1);

  FinishDialog(this, body, QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  format_->setFocus();
}

int32_t FileFormatDialog::Format() const { return format_->currentIndex() - 1; }
int32_t FileFormatDialog::Encoding() const { return encoding_->currentIndex() - 1; }
int32_t FileFormatDialog::DefaultEncoding() const { return defaultEncoding_->currentIndex() - 1; }

// A stored number outside the table reads as -1, so OK with "Auto" left standing compares -1 with
// -1 and does not overwrite it.
int32_t StoredDefaultEncoding() {
  const int32_t stored = Settings::GetInt(param::kSection, param::kDefEncoding, -1);
  return stored >= 0 && stored < CodePageCount() ? stored : -1;
}

bool FileFormatAvailable(const ReaderView& view) {
  return view.CurrentBook() && view.Formatter() && view.Formatter()->Top().part != -1;
}

// A failed write does not stop the rebuild; it shows only in the result.
bool ApplyFileFormat(ReaderView& view, int32_t format, int32_t encoding, int32_t defaultEncoding) {
  bool written = true;
  if (defaultEncoding != StoredDefaultEncoding()) {
    written = Settings::SetInt(param::kSection, param::kDefEncoding, defaultEncoding);
  }
  if (Book* book = view.GetBook()) book->BuildDocument(format, encoding, nullptr);
  view.DocumentRebuilt();
  return written;
}

void RunFileFormat(QWidget* parent, ReaderView& view) {
  const Book* book = view.CurrentBook();
  if (!book || !FileFormatAvailable(view)) return;
  FileFormatDialog dialog(parent, book->Format(), book->Encoding(), StoredDefaultEncoding());
  if (dialog.exec() == QDialog::Accepted) {
    ApplyFileFormat(view, dialog.Format(), dialog.Encoding(), dialog.DefaultEncoding());
  }
}

}  // namespace korvo
