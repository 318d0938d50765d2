#pragma once
// "Miscellaneous options" (menu "Options" / "General..."): several instances, the font cache,
// the file buffer, how many files keep their bookmarks, rotated arrow keys and the key repeat
// limit. On OK each changed value is brought into range and written; the font cache and the
// two key options take effect at once, the others at the next start or the next pruning of
// the bookmark records.
#include <QDialog>
#include <cstdint>

class QCheckBox;

namespace korvo {

class NumberEdit;
class ReaderView;

class GeneralOptionsDialog : public QDialog {
 public:
  enum Control {
    kAllowSeveral = 1067,
    kFontCache = 1069,
    kFileBuffer = 1071,
    kRotateButtons = 1074,
    kBookmarks = 1088,
    kAutoRepeatLimit = 1115,
  };

  struct Values {
    bool allowSeveral = false;  // not "AllowOnlyOneInstance"
    bool rotateButtons = true;
    int32_t fontCache = 6;         // fonts
    int32_t fileBuffer = 16;       // KB
    int32_t bookmarks = 64;        // files
    bool autoRepeatLimit = false;
  };
  // What the fields take when typed; the arrows stop earlier.
  static constexpr int kLargestTyped = 99999;

  GeneralOptionsDialog(QWidget* parent, const Values& initial);
  Values Chosen() const;

 private:
  QCheckBox* allowSeveral_ = nullptr;
  QCheckBox* rotateButtons_ = nullptr;
  NumberEdit* fontCache_ = nullptr;
  NumberEdit* fileBuffer_ = nullptr;
  NumberEdit* bookmarks_ = nullptr;
  QCheckBox* autoRepeatLimit_ = nullptr;
};

// What the dialog opens with: the stored values and the view's key options.
GeneralOptionsDialog::Values CurrentGeneralOptions(const ReaderView& view);

// In this order: "AllowOnlyOneInstance"; the key options with the other view options; the
// font cache size, applied at once; "FileBufSize"; "NumBookmarks" — each only when it
// changed. False when a write failed.
bool ApplyGeneralOptions(ReaderView& view, const GeneralOptionsDialog::Values& chosen);

void RunGeneralOptions(QWidget* parent, ReaderView& view);

}  // namespace korvo
