#pragma once
// "Colors" (menu "Options" / "Colors..."): one of the sixteen named colours at a time, its
// red, green and blue set with three scroll bars over a swatch, and the display gamma for
// pictures with a fourth. The dialog edits working copies; on OK the colours that changed and
// the gamma are written, and the page is painted again with its pictures decoded anew.
#include <QDialog>
#include <cstdint>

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
  };
  // The gamma bar in ten-thousandths: 1.00 … 5.00, a page is 0.20.
  static constexpr int kGammaLow = 10000;
  static constexpr int kGammaHigh = 50000;
  static constexpr int kGammaPage = 2000;

  // `gamma` as the "Gamma" setting holds it, in millionths.
  ColorsDialog(QWidget* parent, const ColorTable& colors, int32_t gamma);

  const ColorTable& Working() const { return working_; }
  // The gamma bar's value in the setting's millionths.
  int32_t Gamma() const;

 private:
  void ShowColor(int index);
  void ColorMoved();
  void ShowGamma();

  ColorTable working_;
  int current_ = 0;
  QComboBox* color_ = nullptr;
  QScrollBar* bars_[3] = {};
  QLabel* values_[3] = {};
  QWidget* swatch_ = nullptr;
  QScrollBar* gamma_ = nullptr;
  QLabel* gammaValue_ = nullptr;
};

// Writes the colours whose working copy differs from the view's, and "Gamma", when anything
// changed; then the view takes the colours and its book's pictures are dropped, to be
// decoded again with the new gamma. False when a write failed.
bool ApplyColors(ReaderView& view, const ColorTable& working, int32_t gamma);

// The menu command: the dialog on the view's colours and the stored gamma, applied on OK.
void RunColors(QWidget* parent, ReaderView& view);

}  // namespace korvo
