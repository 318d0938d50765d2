#pragma once
// "About Korvo Reader" (menu "Tools" / "About..."): the program's name and version, a report
// on the open book — file, size, paragraphs, format, encoding, compression and the reading
// position — and a button that switches the text between that report and the notices of the
// libraries the program is built on.
#include <QDialog>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace korvo {

class ReaderView;

class AboutDialog : public QDialog {
 public:
  enum Control { kVersion = 1037, kReport = 1016, kToggle = 1110 };
  static constexpr int kBuild = 227;

  AboutDialog(QWidget* parent, std::u16string report);

  // "Korvo Reader v2.0b227" and the lines under it.
  static std::u16string VersionText();
  // Each library with its version and published notice, separated by blank lines (CR LF).
  static std::u16string LibraryNotices();
  bool ReportShown() const { return reportShown_; }

 private:
  void Toggle();

  std::u16string report_;
  QPlainTextEdit* text_ = nullptr;
  QPushButton* toggle_ = nullptr;
  bool reportShown_ = true;
};

void RunAbout(QWidget* parent, const ReaderView& view);

}  // namespace korvo
