#pragma once
// Small icons of one size, by index, for the rows of the list control: the program's own
// list of 16-pixel icons that the dialogs share, and the three fold icons of a tree.
#include <QPixmap>
#include <memory>
#include <vector>

class QPainter;

namespace korvo {

class ImageList {
 public:
  ImageList(int width, int height, std::vector<QPixmap> images)
      : width_(width), height_(height), images_(std::move(images)) {}

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Count() const { return static_cast<int>(images_.size()); }
  // Draws icon `index` with its top-left corner at (x, y); an index without an icon draws nothing.
  void Draw(QPainter& painter, int index, int x, int y) const;
  // The icon as it is kept (drawn larger than its size, for screens that scale); null when absent.
  QPixmap Pixmap(int index) const { return index >= 0 && index < Count() ? images_[index] : QPixmap(); }

 private:
  int width_;
  int height_;
  std::vector<QPixmap> images_;
};

// The indices of the application's icons.
namespace icon {
constexpr int kBookmark = 1;
constexpr int kBookFile = 2;
constexpr int kFolder = 3;
constexpr int kZipArchive = 4;
constexpr int kOtherFile = 5;
constexpr int kPartHeader = 6;
constexpr int kContentsEntry = 7;
constexpr int kPictureFile = 8;
}  // namespace icon

// The 16-pixel icons every list of the program uses, made once (needs a QGuiApplication).
std::shared_ptr<const ImageList> ApplicationImages();

// The fold icons of a tree row, 13 pixels square: 0 folded, 1 unfolded, 2 leaf.
namespace fold {
constexpr int kFolded = 0;
constexpr int kUnfolded = 1;
constexpr int kLeaf = 2;
}  // namespace fold
std::shared_ptr<const ImageList> FoldIcons();

}  // namespace korvo
