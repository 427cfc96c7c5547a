#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

#include "Ui/Themes/SolidColorBrush.h"
#include "Ui/Themes/ThemeVariant.h"

class QQuickWindow;

namespace quintavel {

// The application's resources: one dictionary of the base palette's colours and the theme
// colours (QColor), the semantic brushes (SolidColorBrush*), "ListRowHeight" (double) and, once a
// theme has been applied, "HeaderThemeVariant" (ThemeVariant). It also holds the theme variant
// the application requests for its standard controls: the application's own set gives every
// Qt Quick window the palette of that variant (the standard controls take their colours from
// their window's palette, not the application's), as each window is shown and at every change.
//
// UI thread only. Views reach it through the QML singleton Theme.
class AppResources : public QObject {
  Q_OBJECT

 public:
  static constexpr char16_t kHeaderThemeVariant[] = u"HeaderThemeVariant";
  static constexpr char16_t kListRowHeight[] = u"ListRowHeight";

  // Fresh resources as the application styles define them, requesting the dark variant.
  explicit AppResources(bool drives_application_palette = false, QObject* parent = nullptr);

  // The running application's resources (made on first use, on the UI thread).
  static AppResources& Current();

  // The entry under `key`, or an invalid QVariant.
  QVariant Find(const QString& key) const;
  // The brush under `key`, or nullptr when none stands there.
  SolidColorBrush* FindBrush(const QString& key) const;
  // Replaces the entry. A brush given here becomes a child of the resources; a brush that is
  // replaced stays alive (views may still hold it) until the resources go.
  void Set(const QString& key, const QVariant& value);
  void Remove(const QString& key);

  std::optional<ThemeVariant> HeaderThemeVariant() const;

  ThemeVariant RequestedThemeVariant() const { return requested_variant_; }
  void SetRequestedThemeVariant(ThemeVariant variant);

  // While one lives, `changed` is held back and sent once when the last one ends (and only when
  // something changed), so that a theme change re-evaluates each binding once.
  class Batch {
   public:
    explicit Batch(AppResources& resources);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    AppResources& resources_;
  };

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  // An entry was replaced or removed, or a brush changed colour.
  void changed();
  void requestedThemeVariantChanged();

 private:
  void MarkChanged();
  void Watch(SolidColorBrush* brush);
  void ApplyApplicationPalette() const;
  void ApplyPalette(QQuickWindow& window) const;

  QHash<QString, QVariant> entries_;
  ThemeVariant requested_variant_ = ThemeVariant::Dark;
  bool drives_application_palette_;
  int batch_depth_ = 0;
  bool changed_in_batch_ = false;
};

}  // namespace quintavel
