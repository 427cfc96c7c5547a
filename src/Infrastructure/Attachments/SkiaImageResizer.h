#pragma once

#include <QByteArray>
#include <QString>
#include <utility>

#include "Application/Contracts/IResizesImage.h"

namespace quintavel {

// Re-encodes every image it can decode as a JPEG on white, no longer than MaxEdge pixels on its
// longer edge (downscaled with the Mitchell-Netravali cubic filter, B = C = 1/3). Anything it
// cannot decode passes through unchanged. The pixels are taken as decoded: no orientation
// correction, no metadata carried over. Stateless; safe on any thread.
class SkiaImageResizer final : public IResizesImage {
 public:
  // The composition root gives 2048 and 82.
  SkiaImageResizer(int max_edge, int jpeg_quality);

  int MaxEdge() const noexcept { return max_edge_; }
  int JpegQuality() const noexcept { return jpeg_quality_; }

  // The JPEG bytes and `file_name` with its extension replaced by ".jpg" (added when it has
  // none); the input unchanged when it is no image or encoding fails.
  std::pair<QByteArray, QString> Process(const QByteArray& bytes,
                                         const QString& file_name) const override;

  // `file_name` with the extension of its last path segment replaced by `extension`
  // ("scan.png" -> "scan.jpg", "scan" -> "scan.jpg").
  static QString ChangeExtension(const QString& file_name, const QString& extension);

 private:
  int max_edge_;
  int jpeg_quality_;
};

}  // namespace quintavel
