#pragma once
// "Colors" (menu "Options" / "Colors..."): a theme that sets all sixteen colours at once, or
// the user's own set ("Custom"); one of the sixteen named colours at a time, its red, green
// and blue set with three scroll bars over a swatch, and the display gamma for pictures with a
// fourth. Editing a colour makes the set Custom; choosing a theme keeps the Custom set for a
// later choice of "Custom". The dialog edits working copies; on OK the Custom colours that
// changed, the theme and the gamma are written, and the page is painted again with its
// pictures decoded anew.
#include <QDialog>
#include <cstdint>

#include "view/color_themes.h"
#include "view/display_settings.h"

class QComboBox;
class QLabel;
class QScrollBar;

namespace korvo {

class ReaderView;

class ColorsDialog : public QDialog {
 public:
  enum Control {
    kRed = 1021,
    kGreen = 1022,
    kBlue = 1023,
    kRedValue = 1024,
    kGreenValue = 1025,
    kBlueValue = 1026,
    kSwatch = 1027,
    kColor = 1036,
    kGamma = 1104,
    kGammaValue = 1105,
    kTheme = 1110,
  };
  // The gamma bar in ten-thousandths: 1.00 … 5.00, a page is 0.20.
  static constexpr int kGammaLow = 10000;
  static constexpr int kGammaHigh = 50000;
  static constexpr int kGammaPage = 2000;

  // `custom` is the user's own set, `theme` the set in use (ColorThemes), `gamma` as the
  // "Gamma" setting holds it, in millionths.
  ColorsDialog(QWidget* parent, const ColorTable& custom, int32_t gamma, int theme = ColorThemes::kCustom);

  // The colours shown: the chosen theme's, or the Custom set.
  const ColorTable& Working() const { return working_; }
  const ColorTable& Custom() const { return custom_; }
  int Theme() const { return theme_; }
  // The gamma bar's value in the setting's millionths.
  int32_t Gamma() const;

 private:
  void ChooseTheme(int theme);
  void ShowColor(int index);
  void ColorMoved();
  void ShowGamma();

  ColorTable working_;
  ColorTable custom_;
  int theme_ = ColorThemes::kCustom;
  int current_ = 0;
  QComboBox* themeBox_ = nullptr;
  QComboBox* color_ = nullptr;
  QScrollBar* bars_[3] = {};
  QLabel* values_[3] = {};
  QWidget* swatch_ = nullptr;
  QScrollBar* gamma_ = nullptr;
  QLabel* gammaValue_ = nullptr;
};

// Writes the Custom colours that differ from the stored ones, the theme when it is another,
// and "Gamma", when anything changed; then the view takes the theme's colours and its book's
// pictures are dropped, to be decoded again with the new gamma. False when a write failed.
bool ApplyColors(ReaderView& view, const ColorTable& custom, int theme, int32_t gamma);

// The menu command: the dialog on the stored Custom set, theme and gamma, applied on OK.
void RunColors(QWidget* parent, ReaderView& view);

}  // namespace korvo
