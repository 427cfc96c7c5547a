/*
 * Reads the chart colours and the chart font from the application's resources and keeps them in
 * one function-local cache that the lookups share. Each entry is filled on first use, and a read
 * that fails leaves it empty, so the next call tries again. CreateTypeface builds on FontData: it
 * registers the bytes with Qt and from then on needs only the family name.
 */
#include "Ui/Charts/ChartTheme.h"

#include <QFontDatabase>
#include <QStringList>

#include "Common/Exceptions.h"
#include "Ui/Assets/ApplicationFonts.h"
#include "Ui/Themes/AppResources.h"

namespace quintavel {

namespace {

const QString kDefaultFontResource = QStringLiteral(":/quintavel/fonts/Inter-Regular.otf");

struct Caches {
  std::optional<ChartTheme::PaletteColors> palette;
  QByteArray font_data;
  QString font_resource = kDefaultFontResource;
  // The family the font data was registered under; empty until it was.
  QString font_family;
};

Caches& State() {
  static Caches caches;
  return caches;
}

QColor LoadColor(const AppResources& resources, const QString& key) {
  const SolidColorBrush* brush = resources.FindBrush(key);
  if (brush == nullptr) {
    throw InvalidStateError(QStringLiteral("Missing chart color resource: ") + key);
  }
  return brush->Color();
}

}  // namespace

ChartTheme::PaletteColors ChartTheme::LoadPalette(const AppResources& resources) {
  PaletteColors colors;
  for (int i = 0; i < kPaletteSize; ++i) {
    colors[static_cast<std::size_t>(i)] =
        LoadColor(resources, QStringLiteral("Chart%1").arg(i + 1));
  }
  return colors;
}

const ChartTheme::PaletteColors& ChartTheme::Palette() {
  Caches& state = State();
  // LoadPalette returns a full array or throws, so the cache never holds a partly read palette.
  if (!state.palette) state.palette = LoadPalette(AppResources::Current());
  return *state.palette;
}

ChartPaint ChartTheme::PaintFor(int position) {
  // The second modulo brings negative positions into range: -1 stays -1, plus 8 is 7; position 8
  // wraps to 0.
  const int index = ((position % kPaletteSize) + kPaletteSize) % kPaletteSize;
  return ChartPaint{Palette()[static_cast<std::size_t>(index)]};
}

QByteArray ChartTheme::FontData() {
  Caches& state = State();
  if (state.font_data.isEmpty()) state.font_data = FontFileBytes(state.font_resource);
  return state.font_data;
}

QFont ChartTheme::CreateTypeface() {
  Caches& state = State();
  if (state.font_family.isEmpty()) {
    const QByteArray data = FontData();
    if (data.isEmpty()) return QFont();
    const int id = QFontDatabase::addApplicationFontFromData(data);
    const QStringList families =
        id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) return QFont();
    state.font_family = families.first();
  }
  QFont font(state.font_family);
  font.setWeight(QFont::Normal);
  font.setStyle(QFont::StyleNormal);
  return font;
}

void ChartTheme::Configure() {
  Palette();
  FontData();
}

void ChartTheme::SetFontResourceForTesting(const QString& path) {
  Caches& state = State();
  state.font_resource = path.isEmpty() ? kDefaultFontResource : path;
  // Both must go: a remembered family would make CreateTypeface skip the new bytes.
  state.font_data.clear();
  state.font_family.clear();
}

}  // namespace quintavel
