#pragma once
// "File Format" (menu "Options" / "File format..."): how the open book is read — its format
// and its code page — and the code page for files opened for the first time. On OK the
// book's document is built again and the page starts at the beginning of the book.
#include <QDialog>
#include <cstdint>

class QComboBox;

namespace korvo {

class ReaderView;

class FileFormatDialog : public QDialog {
 public:
  enum Control { kFormat = 1017, kEncoding = 1018, kDefaultEncoding = 1019 };

  // -1 is "Auto" in each; a value the lists do not hold shows as "Auto".
  FileFormatDialog(QWidget* parent, int32_t format, int32_t encoding, int32_t defaultEncoding);

  int32_t Format() const;
  int32_t Encoding() const;
  int32_t DefaultEncoding() const;

 private:
  QComboBox* format_ = nullptr;
  QComboBox* encoding_ = nullptr;
  QComboBox* defaultEncoding_ = nullptr;
};

// "DefEncoding" as the dialog shows it: the stored value, or -1 when it names no code page.
int32_t StoredDefaultEncoding();

// Writes "DefEncoding" when the choice differs from what the dialog showed, builds the book's
// document in the chosen format and code page (a document that cannot be built leaves the
// old one) and shows the start of the book, also when nothing changed. False when the write
// failed.
bool ApplyFileFormat(ReaderView& view, int32_t format, int32_t encoding, int32_t defaultEncoding);

// Whether the command can run: not while the page shows the dictionary.
bool FileFormatAvailable(const ReaderView& view);
// The menu command: the dialog on the open book, applied on OK.
void RunFileFormat(QWidget* parent, ReaderView& view);

}  // namespace korvo
