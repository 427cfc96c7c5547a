#include "Ui/Themes/Theme.h"

#include <QFontDatabase>
#include <QtGlobal>

#include "Ui/Themes/ControlOverrides.h"

namespace quintavel {

Theme::Theme(QObject* parent) : Theme(AppResources::Current(), parent) {}

Theme::Theme(AppResources& resources, QObject* parent) : QObject(parent), resources_(&resources) {
  connect(resources_, &AppResources::changed, this, [this] {
    emit brushesChanged();
    emit headerPaletteChanged();
  });
  connect(resources_, &AppResources::requestedThemeVariantChanged, this, [this] {
    emit variantChanged();
    emit headerPaletteChanged();
  });
}

SolidColorBrush* Theme::brush(const QString& key) const {
  SolidColorBrush* found = resources_->FindBrush(key);
  if (found == nullptr)
    qWarning("No brush \"%s\" in the application's resources", qUtf8Printable(key));
  return found;
}

QColor Theme::color(const QString& key) const {
  const QVariant value = resources_->Find(key);
  if (value.metaType() == QMetaType::fromType<QColor>()) return value.value<QColor>();
  if (const SolidColorBrush* found = resources_->FindBrush(key)) return found->PaintColor();
  qWarning("No colour \"%s\" in the application's resources", qUtf8Printable(key));
  return Qt::transparent;
}

QString Theme::firstInstalledFamily(const QStringList& families) const {
  for (const QString& family : families) {
    if (QFontDatabase::hasFamily(family)) return family;
  }
  return families.isEmpty() ? QString() : families.constLast();
}

QColor Theme::Paint(const char16_t* key) const {
  const SolidColorBrush* found = resources_->FindBrush(QString::fromUtf16(key));
  return found != nullptr ? found->PaintColor() : QColor(Qt::transparent);
}

double Theme::ListRowHeight() const {
  return resources_->Find(QString::fromUtf16(AppResources::kListRowHeight)).toDouble();
}

double Theme::ButtonMinHeight() const { return ControlOverrides::kButtonMinHeight; }

bool Theme::IsLight() const { return resources_->RequestedThemeVariant() == ThemeVariant::Light; }

VariantPalette* Theme::HeaderPalette() const {
  return VariantPalette::For(
      resources_->HeaderThemeVariant().value_or(resources_->RequestedThemeVariant()));
}

}  // namespace quintavel
