#pragma once
// The "Find text" dialog: "Find what:" with the text to look for, and "Match case".
#include <QDialog>
#include <string>

class QCheckBox;
class QLineEdit;

namespace korvo {

class FindDialog : public QDialog {
 public:
  // Control ids, as the controls' object names.
  static constexpr int kTextId = 1099;
  static constexpr int kMatchCaseId = 1100;

  FindDialog(QWidget* parent, const std::u16string& text, bool matchCase);

  std::u16string Text() const;
  bool MatchCase() const;

  // Runs the dialog filled with the two values; on OK they hold what the user left there.
  static bool Run(QWidget* parent, std::u16string* text, bool* matchCase);

 private:
  QLineEdit* text_;
  QCheckBox* matchCase_;
};

}  // namespace korvo
