/*
 * Paints the program's small icons in code, on transparent pixmaps. One helper prepares the canvas
 * and hands a painter to a drawing function; two builders fill vectors whose positions are the
 * constants of the header. Each shared list is built on its first request and the same one is
 * handed out afterwards, so that request must come when pixmaps can already be made. Drawing code
 * counts in an icon's nominal pixels, where a half such as 1.5 is the middle of a pixel.
 */
#include "controls/image_list.h"

#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace korvo {

namespace {

// Drawn at twice their size, so they stay sharp where the screen scales the program up.
constexpr int kScale = 2;

// The device pixel ratio makes the painter count in nominal units: a 16 by 16 icon gets 32 by 32
// real pixels, while draw still works from 0 to 16. It is set before the painter opens, because
// the painter takes its scale from the pixmap.
QPixmap Paint(int width, int height, const std::function<void(QPainter&)>& draw) {
  QPixmap pixmap(width * kScale, height * kScale);
  pixmap.setDevicePixelRatio(kScale);
  // A new pixmap starts with undefined pixels, so it has to be cleared before drawing.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  draw(painter);
  return pixmap;
}

// A sheet of paper with its top-right corner turned down.
QPainterPath Sheet() {
  QPainterPath path;
  path.moveTo(3.5, 1.5);
  path.lineTo(10.5, 1.5);
  path.lineTo(13.5, 4.5);
  path.lineTo(13.5, 14.5);
  path.lineTo(3.5, 14.5);
  path.closeSubpath();
  return path;
}

void DrawSheet(QPainter& p, const QColor& paper) {
  p.setPen(QPen(QColor(90, 90, 90), 1));
  p.setBrush(paper);
  p.drawPath(Sheet());
  // The outline has only the slanted edge; this open line adds the flap, and the brush does not
  // fill it.
  p.drawPolyline(QPolygonF({QPointF(10.5, 1.5), QPointF(10.5, 4.5), QPointF(13.5, 4.5)}));
}

void DrawFolder(QPainter& p, const QColor& body) {
  p.setPen(QPen(body.darker(160), 1));
  p.setBrush(body.darker(115));
  // The body is drawn after this tab and covers its lower part, so the two look joined.
  p.drawRect(QRectF(1.5, 2.5, 5, 3));
  p.setBrush(body);
  p.drawRect(QRectF(1.5, 4.5, 13, 9));
}

std::vector<QPixmap> MakeApplicationImages() {
  // Nine places for the indices 1 to 8; place 0 stays a null pixmap, which Draw skips.
  std::vector<QPixmap> images(9);
  images[icon::kBookmark] = Paint(16, 16, [](QPainter& p) {
    QPainterPath ribbon;
    ribbon.moveTo(4.5, 1.5);
    ribbon.lineTo(11.5, 1.5);
    ribbon.lineTo(11.5, 14.5);
    ribbon.lineTo(8, 11);
    ribbon.lineTo(4.5, 14.5);
    ribbon.closeSubpath();
    p.setPen(QPen(QColor(140, 0, 0), 1));
    p.setBrush(QColor(220, 30, 30));
    p.drawPath(ribbon);
  });
  images[icon::kBookFile] = Paint(16, 16, [](QPainter& p) {
    p.setPen(QPen(QColor(20, 40, 110), 1));
    p.setBrush(QColor(50, 90, 200));
    p.drawRect(QRectF(3.5, 1.5, 10, 13));
    p.setBrush(QColor(20, 40, 110));
    p.drawRect(QRectF(3.5, 1.5, 2, 13));
    p.setPen(QPen(Qt::white, 1));
    p.drawLine(QPointF(7, 5.5), QPointF(12, 5.5));
    p.drawLine(QPointF(7, 7.5), QPointF(11, 7.5));
  });
  images[icon::kFolder] = Paint(16, 16, [](QPainter& p) { DrawFolder(p, QColor(240, 200, 80)); });
  images[icon::kZipArchive] = Paint(16, 16, [](QPainter& p) {
    DrawFolder(p, QColor(200, 150, 90));
    p.setPen(Qt::NoPen);
    for (int k = 0; k < 4; ++k) {
      p.setBrush(k % 2 ? QColor(60, 60, 60) : QColor(250, 250, 250));
      p.drawRect(QRectF(7, 5 + 2 * k, 2, 2));
    }
  });
  images[icon::kOtherFile] = Paint(16, 16, [](QPainter& p) { DrawSheet(p, Qt::white); });
  images[icon::kPartHeader] = Paint(16, 16, [](QPainter& p) {
    p.setPen(QPen(QColor(20, 90, 40), 1));
    p.setBrush(QColor(170, 220, 180));
    p.drawRect(QRectF(4.5, 1.5, 10, 12));
    p.setBrush(QColor(60, 160, 90));
    p.drawRect(QRectF(1.5, 3.5, 10, 12));
  });
  images[icon::kContentsEntry] = Paint(16, 16, [](QPainter& p) {
    DrawSheet(p, QColor(255, 255, 240));
    p.setPen(QPen(QColor(90, 90, 90), 1));
    for (int k = 0; k < 4; ++k) p.drawLine(QPointF(5, 6.5 + 2 * k), QPointF(k % 2 ? 10 : 12, 6.5 + 2 * k));
  });
  images[icon::kPictureFile] = Paint(16, 16, [](QPainter& p) {
    DrawSheet(p, QColor(220, 240, 255));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 180, 0));
    p.drawEllipse(QPointF(7, 6.5), 1.6, 1.6);
    p.setBrush(QColor(40, 140, 60));
    p.drawPolygon(QPolygonF({QPointF(4, 14), QPointF(8, 9), QPointF(10, 11.5), QPointF(11.5, 10), QPointF(13, 14)}));
  });
  return images;
}

std::vector<QPixmap> MakeFoldIcons() {
  auto box = [](bool plus) {
    return Paint(13, 13, [plus](QPainter& p) {
      // Whole coordinates with smoothing off give hard edges. The box runs from 2 to 10, so both
      // strokes cross at its centre, 6.
      p.setRenderHint(QPainter::Antialiasing, false);
      p.setPen(QPen(QColor(128, 128, 128), 1));
      p.setBrush(Qt::white);
      p.drawRect(2, 2, 8, 8);
      p.setPen(QPen(Qt::black, 1));
      p.drawLine(4, 6, 8, 6);
      if (plus) p.drawLine(6, 4, 6, 8);
    });
  };
  std::vector<QPixmap> icons(3);
  icons[fold::kFolded] = box(true);
  icons[fold::kUnfolded] = box(false);
  icons[fold::kLeaf] = Paint(13, 13, [](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(128, 128, 128));
    p.drawEllipse(QPointF(6.5, 6.5), 1.5, 1.5);
  });
  return icons;
}

}  // namespace

void ImageList::Draw(QPainter& painter, int index, int x, int y) const {
  if (index < 0 || index >= Count() || images_[index].isNull()) return;
  const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
  // The kept pixmap may be resized to the target rectangle, hence the smoothing; the painter is
  // the caller's, so its own setting is put back afterwards.
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(QRect(x, y, width_, height_), images_[index]);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

// Never destroyed: pixmaps must not outlive the application object, which lives to the end.
std::shared_ptr<const ImageList> ApplicationImages() {
  static const auto* images = new std::shared_ptr<const ImageList>(
      std::make_shared<ImageList>(16, 16, MakeApplicationImages()));
  return *images;
}

// The heap-held pointer keeps one reference for good, so a list box that drops its copy does not
// free the icons.
std::shared_ptr<const ImageList> FoldIcons() {
  static const auto* icons = new std::shared_ptr<const ImageList>(std::make_shared<ImageList>(13, 13, MakeFoldIcons()));
  return *icons;
}

}  // namespace korvo
