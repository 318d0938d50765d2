/*
 * Edits a colour set, a theme choice and a picture gamma on copies, then stores and applies them
 * once the dialog is accepted. `working_` holds the colours on screen and `custom_` the user's own
 * set. ChooseTheme fills the first from a theme or from the second, ShowColor carries one of its
 * colours to the bars, and ColorMoved carries the bars back into both. RunColors opens the dialog
 * on the stored values, and ApplyColors compares, writes and hands the result to the view.
 */
#include "dialogs/colors_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include "dialogs/dialog_layout.h"
#include "document/book.h"
#include "document/document.h"
#include "platform/parameters.h"
#include "platform/settings.h"
#include "view/reader_view.h"

namespace korvo {

namespace {

constexpr int32_t kDefaultGamma = 2200000;
constexpr int kColourPage = 32;

// The parameter table's default stands in for a missing setting; kDefaultGamma counts only when
// the table has no entry for the gamma.
int32_t StoredGamma() {
  const ParameterDefault* fallback = FindParameterDefault(param::kGamma);
  return Settings::GetInt(param::kSection, param::kGamma, fallback ? fallback->number : kDefaultGamma);
}

// `k` follows the order of bars_ and values_: 0 is red, 1 is green, anything else is blue.
int Part(ColorRef c, int k) { return int(k == 0 ? RedOf(c) : k == 1 ? GreenOf(c) : BlueOf(c)); }

// The owner-drawn swatch: the working copy of the colour being edited.
class Swatch : public QWidget {
 public:
  // Holds references to the dialog's table and colour index, so after a change of either an
  // update() is enough to show it. Both must live as long as the swatch can be painted.
  Swatch(QWidget* parent, const ColorTable& working, const int& current)
      : QWidget(parent), working_(working), current_(current) {
    setEnabled(false);
    setMinimumSize(32, 24);
  }
  QSize sizeHint() const override { return QSize(48, 48); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorRef c = working_[current_];
    QPainter(this).fillRect(rect(), QColor(int(RedOf(c)), int(GreenOf(c)), int(BlueOf(c))));
  }

 private:
  const ColorTable& working_;
  const int& current_;
};

}  // namespace

ColorsDialog::ColorsDialog(QWidget* parent, const ColorTable& custom, int32_t gamma, int theme)
    : QDialog(parent), custom_(custom) {
  setObjectName(QStringLiteral("Colors"));
  setWindowTitle(QStringLiteral("Colors"));
  auto* body = new QWidget(this);
  auto* grid = new QGridLayout(body);
  grid->setContentsMargins(0, 0, 0, 0);

  themeBox_ = WithId(new QComboBox(body), kTheme);
  for (int t = 0; t < ColorThemes::kCount; ++t) themeBox_->addItem(QString::fromStdU16String(ColorThemes::Name(t)));
  themeBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  themeBox_->setMinimumContentsLength(NarrowScreen(parent) ? 6 : 10);
  grid->addWidget(BuddyLabel(QStringLiteral("&Theme:"), themeBox_, body), 0, 0);
  grid->addWidget(themeBox_, 0, 1, 1, 2);

  color_ = WithId(new QComboBox(body), kColor);
  for (const ColorDefault& slot : kColorDefaults) color_->addItem(QString::fromStdU16String(slot.name));
  color_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  color_->setMinimumContentsLength(NarrowScreen(parent) ? 6 : 10);
  grid->addWidget(BuddyLabel(QStringLiteral("Co&lor:"), color_, body), 1, 0);
  grid->addWidget(color_, 1, 1, 1, 2);

  const char* labels[3] = {"&R:", "&G:", "&B:"};
  const int barIds[3] = {kRed, kGreen, kBlue};
  const int valueIds[3] = {kRedValue, kGreenValue, kBlueValue};
  for (int k = 0; k < 3; ++k) {
    bars_[k] = WithId(new QScrollBar(Qt::Horizontal, body), barIds[k]);
    bars_[k]->setRange(0, 255);
    bars_[k]->setPageStep(kColourPage);
    bars_[k]->setFocusPolicy(Qt::StrongFocus);
    bars_[k]->setMinimumWidth(NarrowScreen(parent) ? 48 : 96);
    values_[k] = WithId(new QLabel(body), valueIds[k]);
    // Room for three digits from the start, so the bar beside it does not change width as its
    // value goes from 9 to 255.
    values_[k]->setMinimumWidth(values_[k]->fontMetrics().horizontalAdvance(QStringLiteral("000")));
    values_[k]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(BuddyLabel(QString::fromLatin1(labels[k]), bars_[k], body), k + 2, 0);
    grid->addWidget(bars_[k], k + 2, 1);
    grid->addWidget(values_[k], k + 2, 2);
    connect(bars_[k], &QScrollBar::valueChanged, this, [this] { ColorMoved(); });
  }
  swatch_ = WithId(new Swatch(body, working_, current_), kSwatch);
  grid->addWidget(swatch_, 2, 3, 3, 1);

  gamma_ = WithId(new QScrollBar(Qt::Horizontal, body), kGamma);
  gamma_->setRange(kGammaLow, kGammaHigh);
  gamma_->setPageStep(kGammaPage);
  gamma_->setFocusPolicy(Qt::StrongFocus);
  // Millionths become the bar's ten-thousandths: 2200000 / 100 = 22000, which ShowGamma prints as
  // 2.20. A stored value outside the bar's range is shown at the nearer end.
  gamma_->setValue(static_cast<int>(std::clamp<int64_t>(gamma / 100, kGammaLow, kGammaHigh)));
  gammaValue_ = WithId(new QLabel(body), kGammaValue);
  gammaValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  grid->addWidget(BuddyLabel(QStringLiteral("Display g&amma:"), gamma_, body), 5, 0, 1, 4);
  grid->addWidget(gamma_, 6, 0, 1, 3);
  grid->addWidget(gammaValue_, 6, 3);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(7, 1);
  connect(gamma_, &QScrollBar::valueChanged, this, [this] { ShowGamma(); });
  connect(color_, &QComboBox::currentIndexChanged, this, [this](int index) { ShowColor(index); });

  // A theme number out of range falls back to Custom. The box is set before its signal is
  // connected, so ChooseTheme does not run here; working_ is filled directly instead, and must be
  // filled before ShowColor reads it.
  theme_ = theme >= 0 && theme < ColorThemes::kCount ? theme : ColorThemes::kCustom;
  themeBox_->setCurrentIndex(theme_);
  connect(themeBox_, &QComboBox::currentIndexChanged, this, [this](int index) { ChooseTheme(index); });
  working_ = theme_ == ColorThemes::kCustom ? custom_ : ColorThemes::Colors(theme_);
  ShowColor(0);
  ShowGamma();
  FinishDialog(this, body, QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  themeBox_->setFocus();
}

int32_t ColorsDialog::Gamma() const { return gamma_->value() * 100; }

// current_ is left alone, so the colour slot being looked at stays the same and ShowColor only
// reloads it from the new set.
void ColorsDialog::ChooseTheme(int theme) {
  if (theme < 0 || theme >= ColorThemes::kCount) return;
  theme_ = theme;
  working_ = theme == ColorThemes::kCustom ? custom_ : ColorThemes::Colors(theme);
  ShowColor(current_);
}

// A negative index, which a combo box reports when nothing is selected, changes nothing. The
// number labels are set here as well, because the blocked bars do not reach ColorMoved.
void ColorsDialog::ShowColor(int index) {
  if (index < 0 || index >= kColorCount) return;
  current_ = index;
  const ColorRef c = working_[index];
  for (int k = 0; k < 3; ++k) {
    // The bars are set together: no colour of one new part and two old ones is made on the way.
    const QSignalBlocker quiet(bars_[k]);
    bars_[k]->setValue(Part(c, k));
    values_[k]->setText(QString::number(Part(c, k)));
  }
  swatch_->update();
}

// Runs when a bar moves. Bars that still make the stored colour are no edit, so the theme is kept.
// Otherwise the whole working set becomes the Custom set: changing one colour of a theme replaces
// all earlier Custom colours with that theme's, the edited one included.
void ColorsDialog::ColorMoved() {
  const ColorRef c = Rgb(uint32_t(bars_[0]->value()), uint32_t(bars_[1]->value()), uint32_t(bars_[2]->value()));
  if (c == working_[current_]) return;
  for (int k = 0; k < 3; ++k) values_[k]->setText(QString::number(Part(c, k)));
  working_.colors[current_] = c;
  // An edited set is the user's own, whichever theme it started from.
  custom_ = working_;
  if (theme_ != ColorThemes::kCustom) {
    theme_ = ColorThemes::kCustom;
    // Unblocked, the box would call ChooseTheme, which would load the set and set the bars again
    // while the user is still moving one.
    const QSignalBlocker quiet(themeBox_);
    themeBox_->setCurrentIndex(theme_);
  }
  swatch_->update();
}

void ColorsDialog::ShowGamma() { gammaValue_->setText(QString::asprintf("%1.2f", gamma_->value() * 0.0001)); }

// Compares with what is stored now and returns true without touching the view when colours, theme
// and gamma are all the same. Only changed colours are written, but theme and gamma are written
// whenever anything changed.
bool ApplyColors(ReaderView& view, const ColorTable& custom, int theme, int32_t gamma) {
  const ColorTable stored = ColorTable::Load();
  bool changed[kColorCount];
  bool any = theme != ColorThemes::Current();
  for (int i = 0; i < kColorCount; ++i) {
    changed[i] = custom[i] != stored[i];
    any = any || changed[i];
  }
  if (!any && gamma == StoredGamma()) return true;
  bool written = true;
  for (int i = 0; i < kColorCount; ++i) {
    if (changed[i]) {
      // The write stands before `&& written`, so one failure does not keep the later values from
      // being tried; the result only remembers that something failed.
      written = Settings::SetInt(kColorsSection, kColorDefaults[i].name, static_cast<int32_t>(custom[i])) && written;
    }
  }
  written = ColorThemes::Select(theme) && written;
  written = Settings::SetInt(param::kSection, param::kGamma, gamma) && written;
  if (Book* book = view.GetBook()) {
    PictureOptions pictures = book->Pictures();
    pictures.gamma = gamma;
    // DimPictures is given no theme, so it is asked only after Select has received the new one.
    pictures.dimmed = ColorThemes::DimPictures();
    book->SetPictureOptions(pictures);
  }
  // The view takes the colours from the arguments and not from the store, so the page shows the
  // user's choice even when a write failed.
  view.ApplySettings(view.Display(), theme == ColorThemes::kCustom ? custom : ColorThemes::Colors(theme));
  return written;
}

void RunColors(QWidget* parent, ReaderView& view) {
  ColorsDialog dialog(parent, ColorTable::Load(), StoredGamma(), ColorThemes::Current());
  if (dialog.exec() == QDialog::Accepted) ApplyColors(view, dialog.Custom(), dialog.Theme(), dialog.Gamma());
}

}  // namespace korvo
