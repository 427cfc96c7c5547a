#include "Ui/Themes/ThemeService.h"

#include <QFile>
#include <QLocale>
#include <QXmlStreamReader>
#include <span>
#include <utility>

#include "Common/Exceptions.h"

namespace quintavel {

namespace {

// The attribute `x:Key` of a theme file's entries.
constexpr QLatin1StringView kXamlNamespace("http://schemas.microsoft.com/winfx/2006/xaml");

struct KeyPair {
  const char16_t* BrushKey;
  const char16_t* ThemeKey;
};

constexpr KeyPair kBackgrounds[] = {
    {u"HeaderBg", u"ThemeBg900"},  {u"SidebarBg", u"ThemeBg900"},
    {u"SurfaceBg", u"ThemeBg800"}, {u"SurfaceRaised", u"ThemeBg700"},
    {u"ControlBg", u"ThemeBg600"}, {u"BorderSubtle", u"ThemeBg500"},
};

constexpr KeyPair kAccents[] = {
    {u"AccentPrimary", u"ThemeAccent"},
    {u"AccentPrimaryMuted", u"ThemeAccentMuted"},
};

constexpr KeyPair kContents[] = {
    {u"ContentPrimary", u"ThemeContentPrimary"},
    {u"ContentSecondary", u"ThemeContentSecondary"},
    {u"ContentMuted", u"ThemeContentMuted"},
    {u"ContentDimmed", u"ThemeContentDimmed"},
    {u"ContentDark", u"ThemeContentDark"},
    {u"ContentFaded", u"ThemeContentFaded"},
    {u"RowAlt", u"ThemeRowAlt"},
};

std::optional<QColor> ColorOf(const ThemeResourceMap& values, const char16_t* key) {
  const auto it = values.constFind(QString::fromUtf16(key));
  if (it == values.cend() || !std::holds_alternative<QColor>(*it)) return std::nullopt;
  return std::get<QColor>(*it);
}

bool IsLightTheme(const ThemeResourceMap& values) {
  const auto it = values.constFind(QStringLiteral("ThemeIsLight"));
  return it != values.cend() && std::holds_alternative<double>(*it) && std::get<double>(*it) > 0;
}

// Perceived brightness of the colour's red, green and blue bytes; alpha plays no part.
double Luminance(const QColor& color) {
  return 0.299 * color.red() + 0.587 * color.green() + 0.114 * color.blue();
}

// In the current locale's number format (signs, group separators and exponents allowed).
std::optional<double> ParseNumber(const QString& text) {
  bool ok = false;
  const double value = QLocale().toDouble(text.trimmed(), &ok);
  return ok ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

ThemeService::ThemeService(AppResources& resources) : resources_(resources) {}

ThemeService& ThemeService::Current() {
  static ThemeService service(AppResources::Current());
  return service;
}

const QStringList& ThemeService::AvailableThemes() {
  static const QStringList names = {
      QStringLiteral("Breeze"),    QStringLiteral("Roastwood"), QStringLiteral("Cotton"),
      QStringLiteral("Harvest"),   QStringLiteral("HoHoHo"),    QStringLiteral("Midnight"),
      QStringLiteral("Slate"),     QStringLiteral("Stone"),     QStringLiteral("Tropical"),
      QStringLiteral("Valentine"),
  };
  return names;
}

QString ThemeService::ThemeLocation(const QString& name) {
  return QStringLiteral(":/quintavel/themes/%1.xml").arg(name);
}

void ThemeService::ApplyTheme(const QString& name) {
  const QString chosen = !name.isNull() && AvailableThemes().contains(name, Qt::CaseSensitive)
                             ? name
                             : QString::fromUtf16(kDefaultTheme);
  ApplyThemeResources(LoadThemeResources(ThemeLocation(chosen)));
}

void ThemeService::ApplyThemeResources(const ThemeResourceMap& values) {
  if (!start_colors_) {
    QHash<QString, QColor> start;
    for (const KeyPair& pair : kContents) {
      const QString key = QString::fromUtf16(pair.BrushKey);
      if (const SolidColorBrush* brush = resources_.FindBrush(key))
        start.insert(key, brush->Color());
    }
    start_colors_ = std::move(start);
  }

  // One notification for the whole theme, so each binding re-evaluates once.
  const AppResources::Batch batch(resources_);
  resources_.SetRequestedThemeVariant(IsLightTheme(values) ? ThemeVariant::Light
                                                           : ThemeVariant::Dark);
  for (const auto& pairs :
       {std::span<const KeyPair>(kBackgrounds), std::span<const KeyPair>(kAccents)}) {
    for (const KeyPair& pair : pairs) {
      if (const auto color = ColorOf(values, pair.ThemeKey)) {
        SetBrushColor(resources_, QString::fromUtf16(pair.BrushKey), *color);
      }
    }
  }
  for (const KeyPair& pair : kContents) {
    const QString key = QString::fromUtf16(pair.BrushKey);
    if (const auto color = ColorOf(values, pair.ThemeKey)) {
      SetBrushColor(resources_, key, *color);
    } else if (const auto start = start_colors_->constFind(key); start != start_colors_->cend()) {
      SetBrushColor(resources_, key, *start);
    }
  }
  if (const auto header = ColorOf(values, u"ThemeBg900")) {
    const ThemeVariant variant =
        Luminance(*header) < 128 ? ThemeVariant::Dark : ThemeVariant::Light;
    resources_.Set(QString::fromUtf16(AppResources::kHeaderThemeVariant),
                   QVariant::fromValue(variant));
  }
}

ThemeResourceMap ThemeService::LoadThemeResources(const QString& location) {
  QFile file(location);
  if (!file.open(QIODevice::ReadOnly)) {
    throw InvalidStateError(
        QStringLiteral("Cannot read the theme file %1: %2").arg(location, file.errorString()));
  }
  ThemeResourceMap values;
  QXmlStreamReader xml(&file);
  if (!xml.readNextStartElement()) {
    throw InvalidStateError(QStringLiteral("The theme file %1 has no root element").arg(location));
  }
  while (xml.readNextStartElement()) {
    const QStringView key_attribute =
        xml.attributes().value(kXamlNamespace, QLatin1StringView("Key"));
    const QString key = key_attribute.toString();
    const QString kind = xml.name().toString();
    // The text of the element and of anything nested in it.
    const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
    if (key_attribute.isNull()) continue;
    if (kind == u"Color") {
      const QColor color = QColor::fromString(text);
      if (color.isValid()) values.insert(key, color);
    } else if (kind == u"Double") {
      if (const auto number = ParseNumber(text)) values.insert(key, *number);
    }
  }
  if (xml.hasError()) {
    throw InvalidStateError(
        QStringLiteral("The theme file %1 is not valid XML: %2").arg(location, xml.errorString()));
  }
  return values;
}

void ThemeService::SetBrushColor(AppResources& resources, const QString& key, const QColor& color) {
  if (SolidColorBrush* brush = resources.FindBrush(key)) {
    brush->SetColor(color);
    return;
  }
  resources.Set(key, QVariant::fromValue(new SolidColorBrush(color)));
}

}  // namespace quintavel
