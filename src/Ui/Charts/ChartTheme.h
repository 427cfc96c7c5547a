#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QObject>
#include <array>
#include <optional>

namespace quintavel {

class AppResources;

// A solid colour for one series of a chart: its fill, and the width of its outline or line.
struct ChartPaint {
  Q_GADGET
  Q_PROPERTY(QColor color MEMBER Color CONSTANT FINAL)
  Q_PROPERTY(double strokeThickness MEMBER StrokeThickness CONSTANT FINAL)

 public:
  QColor Color;
  double StrokeThickness = 1;

  friend bool operator==(const ChartPaint&, const ChartPaint&) = default;
};

// The one source of chart colours and of the typeface of text drawn inside charts. The charts
// are our own Qt Quick items (painted with QPainter), so the set-up is only making sure the
// palette and the font are there before the first chart draws.
//
// The palette is the application resources "Chart1" to "Chart8", read once: no theme redefines
// them, so a theme switch leaves every chart colour as it was. UI thread only.
class ChartTheme {
 public:
  static constexpr int kPaletteSize = 8;
  using PaletteColors = std::array<QColor, kPaletteSize>;

  ChartTheme() = delete;

  // The eight colours of the running application's resources, read on first use and kept. A key
  // that is missing or not a solid-colour brush throws InvalidStateError "Missing chart
  // color resource: Chart3"; nothing is kept then, so the next call reads from "Chart1" again.
  static const PaletteColors& Palette();
  // The same read from `resources`, without the cache.
  static PaletteColors LoadPalette(const AppResources& resources);

  // A new paint of the colour at `position` (a series' place in its chart, from 0), the colours
  // repeating every eight.
  static ChartPaint PaintFor(int position);

  // The bytes of the embedded Inter regular face; empty while none could be read (a later call
  // tries again). Read once.
  static QByteArray FontData();
  // A new font of the Inter regular face for chart text, or the default font when the face
  // cannot be had.
  static QFont CreateTypeface();

  // Run once at start-up, before any chart exists: reads the palette and the font.
  static void Configure();

  // The resource the font is read from; tests point it elsewhere (empty path: the default).
  static void SetFontResourceForTesting(const QString& path);
};

}  // namespace quintavel
