#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QObject>
#include <QPalette>

#include "Ui/Themes/ThemeVariant.h"

namespace quintavel {

// The colours the standard controls (buttons, text fields, switches, pop-ups) draw with in one
// theme variant: neutral light or dark greys and the system's blue accent, whatever the colour
// theme. The application palette follows the requested variant; a header bar gives its controls
// the header's variant (ViewHeader.qml).
class VariantPalette : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The two palettes come from Theme")
  Q_PROPERTY(QColor window READ Window CONSTANT FINAL)
  Q_PROPERTY(QColor windowText READ WindowText CONSTANT FINAL)
  Q_PROPERTY(QColor base READ Base CONSTANT FINAL)
  Q_PROPERTY(QColor alternateBase READ AlternateBase CONSTANT FINAL)
  Q_PROPERTY(QColor text READ Text CONSTANT FINAL)
  Q_PROPERTY(QColor button READ Button CONSTANT FINAL)
  Q_PROPERTY(QColor buttonText READ ButtonText CONSTANT FINAL)
  Q_PROPERTY(QColor brightText READ BrightText CONSTANT FINAL)
  Q_PROPERTY(QColor light READ Light CONSTANT FINAL)
  Q_PROPERTY(QColor midlight READ Midlight CONSTANT FINAL)
  Q_PROPERTY(QColor mid READ Mid CONSTANT FINAL)
  Q_PROPERTY(QColor dark READ Dark CONSTANT FINAL)
  Q_PROPERTY(QColor shadow READ Shadow CONSTANT FINAL)
  Q_PROPERTY(QColor highlight READ Highlight CONSTANT FINAL)
  Q_PROPERTY(QColor highlightedText READ HighlightedText CONSTANT FINAL)
  Q_PROPERTY(QColor placeholderText READ PlaceholderText CONSTANT FINAL)
  Q_PROPERTY(QColor toolTipBase READ ToolTipBase CONSTANT FINAL)
  Q_PROPERTY(QColor toolTipText READ ToolTipText CONSTANT FINAL)

 public:
  // The process's palette of the variant; lives as long as the process.
  static VariantPalette* For(ThemeVariant variant);

  QPalette ToQPalette() const { return palette_; }

  QColor Window() const { return Get(QPalette::Window); }
  QColor WindowText() const { return Get(QPalette::WindowText); }
  QColor Base() const { return Get(QPalette::Base); }
  QColor AlternateBase() const { return Get(QPalette::AlternateBase); }
  QColor Text() const { return Get(QPalette::Text); }
  QColor Button() const { return Get(QPalette::Button); }
  QColor ButtonText() const { return Get(QPalette::ButtonText); }
  QColor BrightText() const { return Get(QPalette::BrightText); }
  QColor Light() const { return Get(QPalette::Light); }
  QColor Midlight() const { return Get(QPalette::Midlight); }
  QColor Mid() const { return Get(QPalette::Mid); }
  QColor Dark() const { return Get(QPalette::Dark); }
  QColor Shadow() const { return Get(QPalette::Shadow); }
  QColor Highlight() const { return Get(QPalette::Highlight); }
  QColor HighlightedText() const { return Get(QPalette::HighlightedText); }
  QColor PlaceholderText() const { return Get(QPalette::PlaceholderText); }
  QColor ToolTipBase() const { return Get(QPalette::ToolTipBase); }
  QColor ToolTipText() const { return Get(QPalette::ToolTipText); }

 private:
  explicit VariantPalette(ThemeVariant variant);
  QColor Get(QPalette::ColorRole role) const { return palette_.color(QPalette::Active, role); }

  QPalette palette_;
};

}  // namespace quintavel
