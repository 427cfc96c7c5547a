#include "Ui/Themes/AppResources.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QQuickWindow>
#include <QWindow>

#include "Ui/Themes/AppStyles.h"
#include "Ui/Themes/BasePalette.h"
#include "Ui/Themes/VariantPalette.h"

namespace quintavel {

namespace {

// The palette roles a Qt Quick palette (QQuickPalette) names as properties.
constexpr std::pair<const char*, QPalette::ColorRole> kRoles[] = {
    {"window", QPalette::Window},
    {"windowText", QPalette::WindowText},
    {"base", QPalette::Base},
    {"alternateBase", QPalette::AlternateBase},
    {"text", QPalette::Text},
    {"button", QPalette::Button},
    {"buttonText", QPalette::ButtonText},
    {"brightText", QPalette::BrightText},
    {"light", QPalette::Light},
    {"midlight", QPalette::Midlight},
    {"mid", QPalette::Mid},
    {"dark", QPalette::Dark},
    {"shadow", QPalette::Shadow},
    {"highlight", QPalette::Highlight},
    {"highlightedText", QPalette::HighlightedText},
    {"placeholderText", QPalette::PlaceholderText},
    {"toolTipBase", QPalette::ToolTipBase},
    {"toolTipText", QPalette::ToolTipText},
    {"link", QPalette::Link},
};

QString Text(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

AppResources::AppResources(bool drives_application_palette, QObject* parent)
    : QObject(parent), drives_application_palette_(drives_application_palette) {
  QHash<QString, QColor> colors;
  for (const NamedColor& color : BasePalette::Colors()) {
    colors.insert(Text(color.Name), QColor::fromRgba(color.Argb));
  }
  for (const NamedColor& color : AppStyles::ThemeColors()) {
    colors.insert(Text(color.Name), QColor::fromRgba(color.Argb));
  }
  for (auto it = colors.cbegin(); it != colors.cend(); ++it) entries_.insert(it.key(), it.value());
  for (const SemanticBrush& brush : AppStyles::Brushes()) {
    auto* made = new SolidColorBrush(colors.value(Text(brush.Source)), brush.Opacity, this);
    Watch(made);
    entries_.insert(Text(brush.Key), QVariant::fromValue(made));
  }
  entries_.insert(QString::fromUtf16(kListRowHeight), AppStyles::kListRowHeight);
  if (drives_application_palette_ && QCoreApplication::instance() != nullptr) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ApplyApplicationPalette();
}

AppResources& AppResources::Current() {
  // Lives until the process ends: QML and converters keep its brushes.
  static auto* const resources = new AppResources(/*drives_application_palette=*/true);
  return *resources;
}

QVariant AppResources::Find(const QString& key) const { return entries_.value(key); }

SolidColorBrush* AppResources::FindBrush(const QString& key) const {
  const QVariant value = entries_.value(key);
  return value.metaType() == QMetaType::fromType<SolidColorBrush*>()
             ? value.value<SolidColorBrush*>()
             : nullptr;
}

void AppResources::Set(const QString& key, const QVariant& value) {
  if (const auto it = entries_.constFind(key); it != entries_.cend() && *it == value) return;
  if (value.metaType() == QMetaType::fromType<SolidColorBrush*>()) {
    if (auto* brush = value.value<SolidColorBrush*>();
        brush != nullptr && brush->parent() != this) {
      brush->setParent(this);
      Watch(brush);
    }
  }
  entries_.insert(key, value);
  MarkChanged();
}

void AppResources::Remove(const QString& key) {
  if (entries_.remove(key)) MarkChanged();
}

std::optional<ThemeVariant> AppResources::HeaderThemeVariant() const {
  const QVariant value = entries_.value(QString::fromUtf16(kHeaderThemeVariant));
  if (value.metaType() != QMetaType::fromType<ThemeVariant>()) return std::nullopt;
  return value.value<ThemeVariant>();
}

void AppResources::SetRequestedThemeVariant(ThemeVariant variant) {
  if (requested_variant_ == variant) return;
  requested_variant_ = variant;
  ApplyApplicationPalette();
  emit requestedThemeVariantChanged();
}

void AppResources::Watch(SolidColorBrush* brush) {
  connect(brush, &SolidColorBrush::colorChanged, this, &AppResources::MarkChanged);
}

void AppResources::MarkChanged() {
  if (batch_depth_ > 0) {
    changed_in_batch_ = true;
    return;
  }
  emit changed();
}

bool AppResources::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show) {
    if (auto* window = qobject_cast<QQuickWindow*>(watched)) ApplyPalette(*window);
  }
  return false;
}

void AppResources::ApplyApplicationPalette() const {
  if (!drives_application_palette_ ||
      qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
    return;
  }
  QGuiApplication::setPalette(VariantPalette::For(requested_variant_)->ToQPalette());
  for (QWindow* window : QGuiApplication::allWindows()) {
    if (auto* quick = qobject_cast<QQuickWindow*>(window)) ApplyPalette(*quick);
  }
}

void AppResources::ApplyPalette(QQuickWindow& window) const {
  auto* palette = window.property("palette").value<QObject*>();
  if (palette == nullptr) return;
  const QPalette colors = VariantPalette::For(requested_variant_)->ToQPalette();
  auto* disabled = palette->property("disabled").value<QObject*>();
  for (const auto& [name, role] : kRoles) {
    palette->setProperty(name, colors.color(QPalette::Active, role));
    if (disabled != nullptr) disabled->setProperty(name, colors.color(QPalette::Disabled, role));
  }
}

AppResources::Batch::Batch(AppResources& resources) : resources_(resources) {
  ++resources_.batch_depth_;
}

AppResources::Batch::~Batch() {
  if (--resources_.batch_depth_ > 0 || !resources_.changed_in_batch_) return;
  resources_.changed_in_batch_ = false;
  emit resources_.changed();
}

}  // namespace quintavel
