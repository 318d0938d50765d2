/*
 * Edits the page's font, layout, rotation and column settings with a live sample, then stores and
 * applies what changed. The constructor fills the controls from `initial_`, and Chosen reads them
 * back over a copy of it, both for the sample's painting and for the final result.
 * ApplyDisplayOptions compares that result with the view's present settings, writes the groups
 * that differ and passes the new settings to the view. RunDisplayOptions joins the two and leaves
 * everything alone on Cancel.
 */
#include "dialogs/display_options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <functional>

#include "dialogs/dialog_layout.h"
#include "dialogs/number_edit.h"
#include "platform/parameters.h"
#include "platform/settings.h"
#include "view/reader_view.h"

namespace korvo {

namespace {

constexpr int kSampleGap = 5;
constexpr int kGaugeStrip = 2;
constexpr int kLongestFaceName = 31;

QColor Q(ColorRef c) { return QColor(int(RedOf(c)), int(GreenOf(c)), int(BlueOf(c))); }

// The font the page is drawn in, for the sample.
QFont PageFont(const DisplaySettings& s) {
  // The face name is cut to 31 UTF-16 units for drawing only; the setting keeps its full length.
  // The size is clamped because Qt takes only pixel sizes above zero.
  QFont font(QString::fromStdU16String(s.fontFace.substr(0, kLongestFaceName)));
  font.setPixelSize(std::clamp(s.fontSize, 1, DisplayOptionsDialog::kLargestFontSize));
  font.setWeight(s.fontBold ? QFont::Bold : QFont::Normal);
  font.setStyleStrategy(s.fontCleartype ? QFont::PreferAntialias : QFont::NoAntialias);
  return font;
}

// The owner-drawn "Sample": "Sample" on the page's background and "Text" on the highlight,
// over a strip in the gauge's colour.
class DisplaySample : public QWidget {
 public:
  // `current` is called at each paint, so the sample follows the controls without keeping settings
  // of its own. The colour table is held by reference and must outlive the widget.
  DisplaySample(QWidget* parent, std::function<DisplaySettings()> current, const ColorTable& colors)
      : QWidget(parent), current_(std::move(current)), colors_(colors) {
    setEnabled(false);
    setMinimumHeight(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override { return QSize(160, 48); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect r = rect();
    painter.fillRect(r, Q(colors_[ColorTable::kBackground]));
    painter.setFont(PageFont(current_()));
    const QFontMetrics metrics = painter.fontMetrics();
    const QString sample = QStringLiteral("Sample");
    const QString text = QStringLiteral("Text");
    const int sampleWidth = metrics.horizontalAdvance(sample);
    const int textWidth = metrics.horizontalAdvance(text);
    // Centres both words and the gap as one block: with a width of 160 and words of 50 and 30, x
    // is (160 - 30 - 50 - 5) / 2 = 37.
    const int x = r.left() + (r.width() - textWidth - sampleWidth - kSampleGap) / 2;
    const int y = r.top() + (r.height() - metrics.height()) / 2;
    painter.setPen(Q(colors_[ColorTable::kText]));
    // drawText takes the baseline, not the top of the line, hence the added ascent.
    painter.drawText(x, y + metrics.ascent(), sample);
    const QRect textRect(x + sampleWidth + kSampleGap, y, textWidth, metrics.height());
    painter.fillRect(textRect, Q(colors_[ColorTable::kHighlightedBackground]));
    painter.drawText(textRect.left(), y + metrics.ascent(), text);
    // QRect::bottom() is the last row inside the rectangle, so 1 is added before the strip is
    // taken off: at a height of 48 from 0 the strip starts at 47 + 1 - 2 = 46 and fills rows 46
    // and 47.
    painter.fillRect(QRect(r.left(), r.bottom() + 1 - kGaugeStrip, r.width(), kGaugeStrip),
                     Q(colors_[ColorTable::kGauge]));
  }

 private:
  std::function<DisplaySettings()> current_;
  const ColorTable& colors_;
};

// Lists the installed Latin families without the system's private ones. `current` is added when
// the filter left it out, so the constructor can find it in the box; the sort comes last to put it
// in its place.
QStringList FontFaces(const QString& current) {
  QStringList faces;
  for (const QString& family : QFontDatabase::families(QFontDatabase::Latin)) {
    if (!QFontDatabase::isPrivateFamily(family)) faces.append(family);
  }
  // The face the page is really drawn in, even one outside the Latin list.
  if (!current.isEmpty() && !faces.contains(current)) faces.append(current);
  std::sort(faces.begin(), faces.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  return faces;
}

}  // namespace

DisplayOptionsDialog::DisplayOptionsDialog(QWidget* parent, const DisplaySettings& initial,
                                           const ColorTable& colors)
    : QDialog(parent), initial_(initial), colors_(colors) {
  setObjectName(QStringLiteral("DisplayOptions"));
  setWindowTitle(QStringLiteral("Options"));
  auto* body = new QWidget(this);
  DialogGrid grid(body, NarrowScreen(parent));

  // A stored face the system does not have is drawn in the one fontconfig finds for it: that
  // is the face shown, never a name that is not installed. OK without a change keeps the store.
  const QString face = QFontInfo(PageFont(initial)).family();
  shownFace_ = face.toStdU16String();
  font_ = WithId(new QComboBox(body), kFont);
  font_->addItems(FontFaces(face));
  // Matched exactly, so that a family whose name merely begins the same or differs in case is not
  // selected instead. When nothing matches the index is -1, and Chosen then keeps the stored face.
  font_->setCurrentIndex(font_->findText(face, Qt::MatchExactly | Qt::MatchCaseSensitive));
  font_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  font_->setMinimumContentsLength(NarrowScreen(parent) ? 6 : 12);
  grid.AddLong(BuddyLabel(QStringLiteral("&Font:"), font_, body), font_);

  size_ = WithId(new NumberEdit(body, 1, kLargestFontSize), kSize);
  size_->SetSpinRange(kSizeSpinLow, kSizeSpinHigh);
  // Stored numbers are brought into the control's range first, so a value outside it comes back
  // from Chosen as the nearest allowed one.
  size_->setValue(std::clamp(initial.fontSize, 1, kLargestFontSize));
  grid.Add(BuddyLabel(QStringLiteral("&Size:"), size_, body), size_);
  bold_ = WithId(new QCheckBox(QStringLiteral("&Bold"), body), kBold);
  bold_->setChecked(initial.fontBold);
  grid.Add(nullptr, bold_);
  smooth_ = WithId(new QCheckBox(QStringLiteral("Smoo&th fonts"), body), kSmooth);
  smooth_->setChecked(initial.fontCleartype);
  grid.Add(nullptr, smooth_);

  // Chosen also reads controls that are created further down, such as rotate_ and columns_. This
  // works because the function is called only from paintEvent, so the sample must not be painted
  // before the constructor is through.
  sample_ = WithId(new DisplaySample(body, [this] { return Chosen(); }, colors_), kSample);
  grid.AddWide(sample_);

  margins_ = WithId(new NumberEdit(body, 0, kLargestMargins), kMargins);
  margins_->SetSpinRange(0, kMarginsSpinHigh);
  margins_->setValue(std::clamp(initial.margins, 0, kLargestMargins));
  grid.Add(BuddyLabel(QStringLiteral("&Margins:"), margins_, body), margins_);
  lineSpacing_ = WithId(new NumberEdit(body, kLeastLineSpacing, kMostLineSpacing), kLineSpacing);
  lineSpacing_->setSuffix(QStringLiteral(" %"));
  lineSpacing_->setSingleStep(kLineSpacingStep);
  lineSpacing_->setValue(ClampLineSpacing(initial.lineSpacing));
  grid.Add(BuddyLabel(QStringLiteral("Line s&pacing:"), lineSpacing_, body), lineSpacing_);
  grid.EndRow();
  hyphenate_ = WithId(new QCheckBox(QStringLiteral("&Hyphenate text"), body), kHyphenate);
  hyphenate_->setChecked(initial.hyphenate);
  grid.Add(nullptr, hyphenate_);
  justify_ = WithId(new QCheckBox(QStringLiteral("&Justify"), body), kJustify);
  justify_->setChecked(initial.justify);
  grid.Add(nullptr, justify_);
  grid.EndRow();

  rotate_ = WithId(new QComboBox(body), kRotate);
  for (int degrees : {0, 90, 180, 270}) rotate_->addItem(QString::number(degrees) + QChar(0x00B0));
  // Orientation is kept in tenths of a degree: 2700 / 900 = 3 selects 270°, and Chosen turns the
  // index back with 3 * 900. Values beyond the four choices go to the first or the last.
  rotate_->setCurrentIndex(std::clamp(initial.orientation / 900, 0, 3));
  grid.Add(BuddyLabel(QStringLiteral("&Rotate:"), rotate_, body), rotate_);
  columns_ = WithId(new QComboBox(body), kColumns);
  for (int n = 1; n <= 4; ++n) columns_->addItem(QString::number(n));
  // The index is one less than the number of columns, so 1 column is index 0; Chosen adds the 1
  // again.
  columns_->setCurrentIndex(std::clamp(initial.columns - 1, 0, 3));
  grid.Add(BuddyLabel(QStringLiteral("Co&lumns:"), columns_, body), columns_);
  grid.EndRow();
  grid.Layout()->setColumnStretch(1, 1);

  // Only the four controls that PageFont depends on repaint the sample; margins, spacing, rotation
  // and columns do not show in it. They are connected after their first values are set, so filling
  // the dialog asks for no repaint.
  auto repaint = [this] { sample_->update(); };
  connect(font_, &QComboBox::currentIndexChanged, this, repaint);
  connect(size_, &QSpinBox::valueChanged, this, repaint);
  connect(bold_, &QCheckBox::toggled, this, repaint);
  connect(smooth_, &QCheckBox::toggled, this, repaint);

  FinishDialog(this, body, QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  font_->setFocus();
}

// Starts from the settings the dialog was opened with, so fields without a control pass through
// unchanged. The face is replaced only when it differs from the one first shown: if a stored name
// was drawn with a substitute, leaving the box alone, or going back to that substitute, keeps the
// stored name.
DisplaySettings DisplayOptionsDialog::Chosen() {
  DisplaySettings s = initial_;
  if (font_->currentIndex() >= 0 && font_->currentText().toStdU16String() != shownFace_) {
    s.fontFace = font_->currentText().toStdU16String();
  }
  s.fontSize = size_->value();
  s.fontBold = bold_->isChecked();
  s.fontCleartype = smooth_->isChecked();
  s.margins = margins_->value();
  s.lineSpacing = lineSpacing_->value();
  s.hyphenate = hyphenate_->isChecked();
  s.justify = justify_->isChecked();
  s.orientation = rotate_->currentIndex() * 900;
  s.columns = columns_->currentIndex() + 1;
  return s;
}

// Sorts the changes into three groups: eight display values, the line spacing and the columns. One
// difference among the eight writes all eight. When no group differs, nothing is written and the
// view is not asked to lay out the page again.
bool ApplyDisplayOptions(ReaderView& view, const DisplaySettings& chosen) {
  const DisplaySettings& now = view.Display();
  const bool display = chosen.fontFace != now.fontFace || chosen.fontSize != now.fontSize ||
                       chosen.fontBold != now.fontBold || chosen.fontCleartype != now.fontCleartype ||
                       chosen.orientation != now.orientation || chosen.margins != now.margins ||
                       chosen.justify != now.justify || chosen.hyphenate != now.hyphenate;
  const bool spacing = chosen.lineSpacing != now.lineSpacing;
  const bool columns = chosen.columns != now.columns;
  if (!display && !spacing && !columns) return true;
  // A copy of the view's settings, so fields that this dialog does not compare keep their present
  // values.
  DisplaySettings next = now;
  bool written = true;
  if (display) {
    next.fontFace = chosen.fontFace;
    next.fontSize = chosen.fontSize;
    next.fontBold = chosen.fontBold;
    next.fontCleartype = chosen.fontCleartype;
    next.orientation = chosen.orientation;
    next.margins = chosen.margins;
    next.justify = chosen.justify;
    next.hyphenate = chosen.hyphenate;
    const std::u16string section = param::kSection;
    // Each write stands before `&& written`, so it is tried even after an earlier one failed, and
    // a single failure is enough to make the result false.
    written = Settings::SetString(section, param::kFontFace, next.fontFace) && written;
    written = Settings::SetInt(section, param::kFontSize, next.fontSize) && written;
    written = Settings::SetInt(section, param::kFontBold, next.fontBold ? 1 : 0) && written;
    written = Settings::SetInt(section, param::kFontCleartype, next.fontCleartype ? 1 : 0) && written;
    written = Settings::SetInt(section, param::kOrientation, next.orientation) && written;
    written = Settings::SetInt(section, param::kMargins, next.margins) && written;
    written = Settings::SetInt(section, param::kJustify, next.justify ? 1 : 0) && written;
    written = Settings::SetInt(section, param::kHyphenate, next.hyphenate ? 1 : 0) && written;
  }
  if (spacing) {
    next.lineSpacing = chosen.lineSpacing;
    written = Settings::SetInt(param::kSection, param::kLineSpacing, next.lineSpacing) && written;
  }
  if (columns) {
    next.columns = chosen.columns;
    // The columns have no SetInt of their own here; they are saved through `next`, which must hold
    // the new number before the call.
    written = next.SaveViewOptions() && written;
  }
  // The view takes the new settings even when a write failed; the return value alone tells the
  // caller. `now` refers to the view's own settings, so the comparisons above have to be finished
  // before this call.
  view.ApplySettings(next, view.Colors());
  return written;
}

void RunDisplayOptions(QWidget* parent, ReaderView& view) {
  DisplayOptionsDialog dialog(parent, view.Display(), view.Colors());
  // Chosen reads the controls, which still exist after exec() because the dialog lives until the
  // end of this function.
  if (dialog.exec() == QDialog::Accepted) ApplyDisplayOptions(view, dialog.Chosen());
}

}  // namespace korvo
