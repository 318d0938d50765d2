#pragma once
// "Options" (menu "Options" / "Display..."): font face, size, bold, smoothing, margins, line
// spacing, hyphenation, justification, rotation and columns, with a sample of the chosen font
// in the page's colours. On OK the view takes what changed, writes it and lays the page out
// again.
#include <QDialog>

#include "view/display_settings.h"

class QCheckBox;
class QComboBox;

namespace korvo {

class NumberEdit;
class ReaderView;

class DisplayOptionsDialog : public QDialog {
 public:
  // Control ids; the size and margins fields carry their arrows themselves (spins 1002, 1014).
  enum Control {
    kFont = 1000,
    kSize = 1001,
    kBold = 1003,
    kSmooth = 1004,
    kSample = 1011,
    kMargins = 1012,
    kLineSpacing = 1013,
    kJustify = 1015,
    kHyphenate = 1033,
    kRotate = 1052,
    kColumns = 1053,
  };
  // What a size or margins field takes when typed: what the view reads back unchanged.
  static constexpr int kLargestFontSize = 400;
  static constexpr int kLargestMargins = 4000;
  static constexpr int kSizeSpinLow = 1;
  static constexpr int kSizeSpinHigh = 50;
  static constexpr int kMarginsSpinHigh = 50;
  static constexpr int kLineSpacingStep = 10;

  DisplayOptionsDialog(QWidget* parent, const DisplaySettings& initial, const ColorTable& colors);

  // The settings the dialog opened with, the controls' values in their place.
  DisplaySettings Chosen();
  const ColorTable& Colors() const { return colors_; }

 private:
  DisplaySettings initial_;
  std::u16string shownFace_;  // the face the page is drawn in, as the list shows it
  ColorTable colors_;
  QComboBox* font_ = nullptr;
  NumberEdit* size_ = nullptr;
  QCheckBox* bold_ = nullptr;
  QCheckBox* smooth_ = nullptr;
  QWidget* sample_ = nullptr;
  NumberEdit* margins_ = nullptr;
  NumberEdit* lineSpacing_ = nullptr;
  QCheckBox* hyphenate_ = nullptr;
  QCheckBox* justify_ = nullptr;
  QComboBox* rotate_ = nullptr;
  QComboBox* columns_ = nullptr;
};

// The view takes the choice: the eight display values are written together when any of them
// changed, "LineSpacing" when it did, the five view options when the columns did, and the page
// is laid out again when anything changed. False when a write failed.
bool ApplyDisplayOptions(ReaderView& view, const DisplaySettings& chosen);

// The menu command: the dialog on the view's settings, applied on OK.
void RunDisplayOptions(QWidget* parent, ReaderView& view);

}  // namespace korvo
