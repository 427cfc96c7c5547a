#include "Infrastructure/Attachments/SkiaImageResizer.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace quintavel {

namespace {

// The Mitchell-Netravali cubic with B = C = 1/3; zero from |x| = 2 on.
float Mitchell(float x) {
  constexpr float kB = 1.0f / 3.0f;
  constexpr float kC = 1.0f / 3.0f;
  x = std::fabs(x);
  if (x < 1.0f) {
    return ((12 - 9 * kB - 6 * kC) * x * x * x + (-18 + 12 * kB + 6 * kC) * x * x + (6 - 2 * kB)) /
           6;
  }
  if (x < 2.0f) {
    return ((-kB - 6 * kC) * x * x * x + (6 * kB + 30 * kC) * x * x + (-12 * kB - 48 * kC) * x +
            (8 * kB + 24 * kC)) /
           6;
  }
  return 0.0f;
}

// The source samples one output sample of an axis draws on, and their weights (summing to 1).
struct Contribution {
  int first = 0;
  std::vector<float> weights;
};

std::vector<Contribution> Contributions(int source_size, int target_size) {
  const double ratio = static_cast<double>(source_size) / target_size;
  // Downscaling stretches the filter over `ratio` source samples per output sample.
  const double stretch = std::max(1.0, ratio);
  const double support = 2.0 * stretch;
  std::vector<Contribution> contributions(static_cast<std::size_t>(target_size));
  for (int i = 0; i < target_size; ++i) {
    const double center = (i + 0.5) * ratio;
    const int first = std::max(0, static_cast<int>(std::floor(center - support)));
    const int last = std::min(source_size - 1, static_cast<int>(std::ceil(center + support)));
    Contribution& contribution = contributions[static_cast<std::size_t>(i)];
    contribution.first = first;
    double sum = 0;
    for (int s = first; s <= last; ++s) {
      const float weight = Mitchell(static_cast<float>((s + 0.5 - center) / stretch));
      contribution.weights.push_back(weight);
      sum += weight;
    }
    if (sum != 0) {
      for (float& weight : contribution.weights) weight = static_cast<float>(weight / sum);
    }
  }
  return contributions;
}

// One premultiplied pixel over opaque white: the colour plus the white that shows through.
QRgb OverWhite(float blue, float green, float red, float alpha) {
  const float a = std::clamp(alpha, 0.0f, 255.0f);
  auto channel = [a](float premultiplied) {
    const float value = std::clamp(premultiplied, 0.0f, a) + (255.0f - a);
    return static_cast<int>(std::lround(std::min(value, 255.0f)));
  };
  return qRgb(channel(red), channel(green), channel(blue));
}

// The image at its own size, drawn on white.
QImage FlattenOnWhite(const QImage& source) {
  QImage target(source.size(), QImage::Format_RGB32);
  for (int y = 0; y < source.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    auto* out = reinterpret_cast<QRgb*>(target.scanLine(y));
    for (int x = 0; x < source.width(); ++x) {
      const QRgb pixel = in[x];
      out[x] = OverWhite(static_cast<float>(qBlue(pixel)), static_cast<float>(qGreen(pixel)),
                         static_cast<float>(qRed(pixel)), static_cast<float>(qAlpha(pixel)));
    }
  }
  return target;
}

// Resamples a premultiplied image to `width` x `height` (separably: rows first, kept only while
// output rows still need them) and draws the result on white.
QImage ResampleOnWhite(const QImage& source, int width, int height) {
  const std::vector<Contribution> columns = Contributions(source.width(), width);
  const std::vector<Contribution> rows = Contributions(source.height(), height);
  const auto row_floats = static_cast<std::size_t>(width) * 4;

  // Source rows filtered horizontally (blue, green, red, alpha per output column), from
  // `cached_first` on.
  std::deque<std::vector<float>> cache;
  int cached_first = 0;
  auto filter_row = [&](int y) {
    std::vector<float> filtered(row_floats);
    const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    float* out = filtered.data();
    for (const Contribution& column : columns) {
      float b = 0, g = 0, r = 0, a = 0;
      const QRgb* pixel = in + column.first;
      const float* weight = column.weights.data();
      for (std::size_t k = 0, n = column.weights.size(); k < n; ++k) {
        const QRgb value = pixel[k];
        const float w = weight[k];
        b += w * static_cast<float>(value & 0xff);
        g += w * static_cast<float>((value >> 8) & 0xff);
        r += w * static_cast<float>((value >> 16) & 0xff);
        a += w * static_cast<float>(value >> 24);
      }
      out[0] = b;
      out[1] = g;
      out[2] = r;
      out[3] = a;
      out += 4;
    }
    return filtered;
  };

  QImage target(width, height, QImage::Format_RGB32);
  std::vector<float> sums(row_floats);
  for (int y = 0; y < height; ++y) {
    const Contribution& row = rows[static_cast<std::size_t>(y)];
    const int needed_last = row.first + static_cast<int>(row.weights.size()) - 1;
    while (!cache.empty() && cached_first < row.first) {
      cache.pop_front();
      ++cached_first;
    }
    if (cache.empty()) cached_first = row.first;
    while (cached_first + static_cast<int>(cache.size()) <= needed_last) {
      cache.push_back(filter_row(cached_first + static_cast<int>(cache.size())));
    }

    std::fill(sums.begin(), sums.end(), 0.0f);
    float* sum = sums.data();
    for (std::size_t k = 0; k < row.weights.size(); ++k) {
      const float w = row.weights[k];
      const float* line = cache[static_cast<std::size_t>(row.first - cached_first) + k].data();
      for (std::size_t i = 0; i < row_floats; ++i) sum[i] += w * line[i];
    }
    auto* out = reinterpret_cast<QRgb*>(target.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const float* pixel = sum + static_cast<std::size_t>(x) * 4;
      out[x] = OverWhite(pixel[0], pixel[1], pixel[2], pixel[3]);
    }
  }
  return target;
}

}  // namespace

SkiaImageResizer::SkiaImageResizer(int max_edge, int jpeg_quality)
    : max_edge_(max_edge), jpeg_quality_(jpeg_quality) {}

std::pair<QByteArray, QString> SkiaImageResizer::Process(const QByteArray& bytes,
                                                         const QString& file_name) const {
  QByteArray jpeg;
  {
    QBuffer input;
    input.setData(bytes);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    reader.setAutoTransform(false);
    QImage decoded = reader.read();
    if (decoded.isNull()) return {bytes, file_name};

    const double scale =
        static_cast<double>(max_edge_) / std::max(decoded.width(), decoded.height());
    QImage premultiplied = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    decoded = QImage();
    QImage flattened;
    if (scale < 1.0) {
      // std::nearbyint rounds halves to even in the default rounding mode.
      const int width =
          std::max(1, static_cast<int>(std::nearbyint(premultiplied.width() * scale)));
      const int height =
          std::max(1, static_cast<int>(std::nearbyint(premultiplied.height() * scale)));
      flattened = ResampleOnWhite(premultiplied, width, height);
    } else {
      flattened = FlattenOnWhite(premultiplied);
    }
    premultiplied = QImage();

    QBuffer output(&jpeg);
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, "jpeg");
    writer.setQuality(jpeg_quality_);
    if (!writer.write(flattened)) jpeg.clear();
  }
  if (jpeg.isEmpty()) return {bytes, file_name};
  return {jpeg, ChangeExtension(file_name, QStringLiteral(".jpg"))};
}

QString SkiaImageResizer::ChangeExtension(const QString& file_name, const QString& extension) {
  const qsizetype segment_start =
      std::max(file_name.lastIndexOf(u'/'), file_name.lastIndexOf(u'\\')) + 1;
  const qsizetype dot = file_name.lastIndexOf(u'.');
  const QString stem = dot >= segment_start ? file_name.left(dot) : file_name;
  return stem + extension;
}

}  // namespace quintavel
