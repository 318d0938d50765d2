#pragma once
// A number field with arrows. What is typed is taken as it is, within the field's range; the
// arrows step only within the narrower spin range, as the dialogs' spin controls do (a font
// size of 80 can be typed although the arrows stop at 50). A number outside the field's range
// cannot be typed, and a field left without a number keeps the value it had.
#include <QSpinBox>

namespace korvo {

class NumberEdit : public QSpinBox {
 public:
  // Typing takes `lowest` … `highest`; the arrows start with the same range.
  NumberEdit(QWidget* parent, int lowest, int highest);

  void SetSpinRange(int low, int high);
  int SpinLow() const { return spinLow_; }
  int SpinHigh() const { return spinHigh_; }
  void stepBy(int steps) override;

 protected:
  StepEnabled stepEnabled() const override;

 private:
  int spinLow_;
  int spinHigh_;
};

}  // namespace korvo
