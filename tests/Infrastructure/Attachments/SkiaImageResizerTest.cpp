#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <algorithm>

#include "Infrastructure/Attachments/SkiaImageResizer.h"

namespace quintavel {
namespace {

QByteArray Encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format));
  return bytes;
}

QImage Decode(const QByteArray& bytes, QByteArray* format = nullptr) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  if (format) *format = reader.format();
  return reader.read();
}

void FillRect(QImage& image, const QRect& rect, const QColor& colour) {
  const QRgb value = colour.rgba();
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    std::fill(line + rect.left(), line + rect.right() + 1, value);
  }
}

// Colours compared within what JPEG compression moves them.
void ExpectNear(QRgb actual, QRgb expected, int tolerance = 6) {
  EXPECT_NEAR(qRed(actual), qRed(expected), tolerance);
  EXPECT_NEAR(qGreen(actual), qGreen(expected), tolerance);
  EXPECT_NEAR(qBlue(actual), qBlue(expected), tolerance);
}

const SkiaImageResizer kResizer(2048, 82);

TEST(SkiaImageResizerTest, ImagesBecomeJpegsNoLongerThanTheMaximumEdge) {
  struct Case {
    QSize input;
    QSize stored;
    const char* format;
  };
  const Case cases[] = {
      {{4000, 3000}, {2048, 1536}, "JPG"},
      {{3000, 3000}, {2048, 2048}, "PNG"},
      {{1000, 800}, {1000, 800}, "PNG"},
      {{1200, 5000}, {492, 2048}, "BMP"},
      // 2049 x 3 scales to 2047.999 x 2.998: both round to the nearest pixel.
      {{2049, 3}, {2048, 3}, "PNG"},
  };
  for (const Case& c : cases) {
    QImage image(c.input, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    const auto [bytes, name] = kResizer.Process(Encode(image, c.format), "photo.img");

    QByteArray format;
    const QImage stored = Decode(bytes, &format);
    EXPECT_EQ(format, "jpeg") << c.format;
    EXPECT_EQ(stored.size(), c.stored) << c.input.width() << "x" << c.input.height();
    EXPECT_EQ(name, "photo.jpg");
  }
}

TEST(SkiaImageResizerTest, TransparentAreasBecomeWhite) {
  QImage image(1000, 800, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  FillRect(image, QRect(0, 0, 500, 800), QColor(200, 30, 30));
  FillRect(image, QRect(500, 0, 250, 800), QColor(0, 0, 255, 128));

  const auto [bytes, name] = kResizer.Process(Encode(image, "PNG"), "logo.png");

  const QImage stored = Decode(bytes);
  ASSERT_EQ(stored.size(), QSize(1000, 800));
  EXPECT_EQ(name, "logo.jpg");
  ExpectNear(stored.pixel(250, 400), qRgb(200, 30, 30));
  ExpectNear(stored.pixel(620, 400), qRgb(127, 127, 255));
  ExpectNear(stored.pixel(900, 400), qRgb(255, 255, 255));
}

TEST(SkiaImageResizerTest, DownscalingKeepsFlatColoursFlatAndTransparencyWhiteToTheEdges) {
  QImage image(2400, 1200, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  FillRect(image, QRect(0, 0, 1200, 1200), QColor(90, 160, 60));

  const QImage stored = Decode(kResizer.Process(Encode(image, "PNG"), "a.png").first);

  ASSERT_EQ(stored.size(), QSize(2048, 1024));
  // Normalised weights: no darkened borders, and the filter's ringing stays within a few levels.
  for (const QPoint point : {QPoint(0, 0), QPoint(500, 0), QPoint(0, 1023), QPoint(990, 512)}) {
    ExpectNear(stored.pixel(point), qRgb(90, 160, 60));
  }
  for (const QPoint point : {QPoint(2047, 0), QPoint(1500, 512), QPoint(2047, 1023)}) {
    ExpectNear(stored.pixel(point), qRgb(255, 255, 255));
  }
}

TEST(SkiaImageResizerTest, WhatIsNoImagePassesThroughUnchanged) {
  const QByteArray pdf = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n%%EOF\n";
  const QByteArray text = "Receipt: 3 coffees, $12.00\n";

  EXPECT_EQ(kResizer.Process(pdf, "scan.PDF"), std::make_pair(pdf, QString("scan.PDF")));
  EXPECT_EQ(kResizer.Process(text, "note.txt"), std::make_pair(text, QString("note.txt")));
  EXPECT_EQ(kResizer.Process(QByteArray(), "empty"),
            std::make_pair(QByteArray(), QString("empty")));
}

TEST(SkiaImageResizerTest, TheExtensionOfTheLastSegmentIsReplaced) {
  EXPECT_EQ(SkiaImageResizer::ChangeExtension("scan.png", ".jpg"), "scan.jpg");
  EXPECT_EQ(SkiaImageResizer::ChangeExtension("scan", ".jpg"), "scan.jpg");
  EXPECT_EQ(SkiaImageResizer::ChangeExtension("archive.tar.gz", ".jpg"), "archive.tar.jpg");
  EXPECT_EQ(SkiaImageResizer::ChangeExtension("/tmp/my.folder/scan", ".jpg"),
            "/tmp/my.folder/scan.jpg");
}

}  // namespace
}  // namespace quintavel
