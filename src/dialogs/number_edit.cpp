/*
 * Keeps two ranges in one spin box: Qt's own bounds what is typed, a second pair of limits bounds
 * and enables the arrows.
 */
#include "dialogs/number_edit.h"

#include <algorithm>

namespace korvo {

NumberEdit::NumberEdit(QWidget* parent, int lowest, int highest)
    : QSpinBox(parent), spinLow_(lowest), spinHigh_(highest) {
  setRange(lowest, highest);
  setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
  setAccelerated(true);
}

void NumberEdit::SetSpinRange(int low, int high) {
  // The limits must stay in order, since std::clamp in stepBy needs low <= high.
  spinLow_ = std::max(low, minimum());
  spinHigh_ = std::min(high, maximum());
}

void NumberEdit::stepBy(int steps) {
  const int from = value();
  const long long by = static_cast<long long>(steps) * singleStep();
  // From a typed 80 with limits 1 to 50, one step down gives 50, not 79.
  const long long to = std::clamp<long long>(static_cast<long long>(from) + by, spinLow_, spinHigh_);
  if (to != from) setValue(static_cast<int>(to));
  selectAll();
}

QAbstractSpinBox::StepEnabled NumberEdit::stepEnabled() const {
  StepEnabled enabled = StepNone;
  if (value() < spinHigh_) enabled |= StepUpEnabled;
  if (value() > spinLow_) enabled |= StepDownEnabled;
  return enabled;
}

}  // namespace korvo
