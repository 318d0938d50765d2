#pragma once
// "Styles" (menu "Options" / "Styles..."): the formatting of the FictionBook elements — font
// size step, colour, alignment, bold, italic, underline and the three indents — edited on a
// copy of the table of element styles. On OK the styles that changed go back into the table,
// which is kept, and the open book is built again with them; Cancel leaves the table alone.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <vector>

#include "fiction_book/element_style.h"

class QComboBox;

namespace korvo {

class NumberEdit;
class ReaderView;

class StylesDialog : public QDialog {
 public:
  enum Control {
    kElement = 1046,
    kSize = 1047,
    kColour = 1048,
    kAlign = 1049,
    kBold = 1050,
    kItalic = 1051,
    kUnderline = 1052,
    kLeftIndent = 1055,  // its arrows are 1059
    kRightIndent = 1057,  // 1060
    kFirstIndent = 1095,  // 1097
    kPreset = 1200,
  };
  // The indents' range, typed or stepped; 0 stands for "inherit".
  static constexpr int kIndentLimit = 100;

  // Offers the styles of `table` that format their extent and have a name.
  StylesDialog(QWidget* parent, const StyleTable& table);

  // The copy as edited, the style shown stored back from the controls.
  const std::vector<ElementStyle>& Edited();
  // The preset chosen. Choosing one sets every style the user left as its preset had it to
  // the new preset's values; a style the user changed keeps the user's values.
  StylePreset Preset() const { return preset_; }

 private:
  void Show(int32_t index);
  void StoreShown();
  void ChoosePreset(StylePreset preset);

  StylePreset preset_;
  std::vector<ElementStyle> copy_;
  std::vector<ElementStyle> base_;  // each style as the chosen preset has it
  QComboBox* preset_list_ = nullptr;
  int32_t shown_ = -1;
  QComboBox* element_ = nullptr;
  QComboBox* size_ = nullptr;
  QComboBox* colour_ = nullptr;
  QComboBox* align_ = nullptr;
  QComboBox* bold_ = nullptr;
  QComboBox* italic_ = nullptr;
  QComboBox* underline_ = nullptr;
  NumberEdit* leftIndent_ = nullptr;
  NumberEdit* rightIndent_ = nullptr;
  NumberEdit* firstIndent_ = nullptr;
};

// Keeps the table's styles (the program's "Styles"); false when a value was not written.
using SaveStyleTable = std::function<bool(const StyleTable& table)>;

// Copies the styles whose formatting or flags differ into the table; when any did, the table
// is saved, the open book's document built again and its page laid out again from its top.
// False when the save failed.
bool ApplyStyles(ReaderView& view, StyleTable& table, const std::vector<ElementStyle>& edited,
                 const SaveStyleTable& save);
// The same after the table is built again from `preset` when that is another one; the edited
// styles then apply on top of it, and the table counts as changed.
bool ApplyStyles(ReaderView& view, StyleTable& table, StylePreset preset, const std::vector<ElementStyle>& edited,
                 const SaveStyleTable& save);

// The menu command, on the program's table.
void RunStyles(QWidget* parent, ReaderView& view, const SaveStyleTable& save);

}  // namespace korvo
