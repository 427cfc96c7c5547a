#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

#include "Ui/Themes/AppResources.h"
#include "Ui/Themes/SolidColorBrush.h"
#include "Ui/Themes/VariantPalette.h"

namespace quintavel {

// The application's resources as QML sees them: `color: Theme.surfaceBg`. Every colour property
// reads its brush when evaluated and announces a change when a theme recolours the brushes, so
// bindings follow a theme change without the view being rebuilt. `Theme.brush("Positive")` gives
// the brush object itself (for converter settings).
class Theme : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QColor headerBg READ HeaderBg NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor sidebarBg READ SidebarBg NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor surfaceBg READ SurfaceBg NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor surfaceRaised READ SurfaceRaised NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor selectedRowHighlight READ SelectedRowHighlight NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor controlBg READ ControlBg NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor borderSubtle READ BorderSubtle NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor rowAlt READ RowAlt NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor accentPrimary READ AccentPrimary NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor accentPrimaryMuted READ AccentPrimaryMuted NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor accentSecondary READ AccentSecondary NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor accentSecondaryLight READ AccentSecondaryLight NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor positive READ Positive NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor destructive READ Destructive NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor destructiveLight READ DestructiveLight NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor warning READ Warning NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor warningBg READ WarningBg NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor warningText READ WarningText NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor destructiveBg READ DestructiveBg NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor destructiveText READ DestructiveText NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor destructiveTextStrong READ DestructiveTextStrong NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor contentOnColor READ ContentOnColor NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor contentPrimary READ ContentPrimary NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor contentSecondary READ ContentSecondary NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor contentMuted READ ContentMuted NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor contentDimmed READ ContentDimmed NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor contentDark READ ContentDark NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor contentFaded READ ContentFaded NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor deleteBannerBg READ DeleteBannerBg NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor deleteBannerFgMuted READ DeleteBannerFgMuted NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor deleteRowHighlight READ DeleteRowHighlight NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor overlayHeavy READ OverlayHeavy NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor overlayMedium READ OverlayMedium NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor overlayLight READ OverlayLight NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor modalOverlay READ ModalOverlay NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor positiveTint READ PositiveTint NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor positiveBgTint READ PositiveBgTint NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor destructiveTint READ DestructiveTint NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor destructiveTagBg READ DestructiveTagBg NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor warningTint READ WarningTint NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor warningBgTint READ WarningBgTint NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor infoTint READ InfoTint NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor infoSubtle READ InfoSubtle NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor infoTagBg READ InfoTagBg NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor statusNew READ StatusNew NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor statusPending READ StatusPending NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor statusCleared READ StatusCleared NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor chart1 READ Chart1 NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor chart2 READ Chart2 NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor chart3 READ Chart3 NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor chart4 READ Chart4 NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor chart5 READ Chart5 NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor chart6 READ Chart6 NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor chart7 READ Chart7 NOTIFY brushesChanged FINAL)
  Q_PROPERTY(QColor chart8 READ Chart8 NOTIFY brushesChanged FINAL)
  Q_PROPERTY(double listRowHeight READ ListRowHeight NOTIFY brushesChanged FINAL)
  Q_PROPERTY(double buttonMinHeight READ ButtonMinHeight CONSTANT FINAL)
  // Whether the application requests the light variant of the standard controls.
  Q_PROPERTY(bool isLight READ IsLight NOTIFY variantChanged FINAL)
  // The palette a screen's header bar gives its controls (see ViewHeader.qml): the header
  // variant once a theme has been applied, else the application's.
  Q_PROPERTY(
      quintavel::VariantPalette* headerPalette READ HeaderPalette NOTIFY headerPaletteChanged FINAL)

 public:
  explicit Theme(QObject* parent = nullptr);
  // Over other resources (tests); the QML singleton uses AppResources::Current().
  explicit Theme(AppResources& resources, QObject* parent = nullptr);

  // The brush under `key`, or nullptr (with a warning naming the key, so a view that names a
  // missing brush fails its test).
  Q_INVOKABLE quintavel::SolidColorBrush* brush(const QString& key) const;
  // A colour of the resources: a base palette or theme colour ("Blue500"), or a brush's colour as
  // drawn. Transparent, with a warning, for an unknown key.
  Q_INVOKABLE QColor color(const QString& key) const;
  // The first of `families` that is installed, else the last one (a generic name such as
  // "monospace", which the font system resolves).
  Q_INVOKABLE QString firstInstalledFamily(const QStringList& families) const;

  QColor HeaderBg() const { return Paint(u"HeaderBg"); }
  QColor SidebarBg() const { return Paint(u"SidebarBg"); }
  QColor SurfaceBg() const { return Paint(u"SurfaceBg"); }
  QColor SurfaceRaised() const { return Paint(u"SurfaceRaised"); }
  QColor SelectedRowHighlight() const { return Paint(u"SelectedRowHighlight"); }
  QColor ControlBg() const { return Paint(u"ControlBg"); }
  QColor BorderSubtle() const { return Paint(u"BorderSubtle"); }
  QColor RowAlt() const { return Paint(u"RowAlt"); }
  QColor AccentPrimary() const { return Paint(u"AccentPrimary"); }
  QColor AccentPrimaryMuted() const { return Paint(u"AccentPrimaryMuted"); }
  QColor AccentSecondary() const { return Paint(u"AccentSecondary"); }
  QColor AccentSecondaryLight() const { return Paint(u"AccentSecondaryLight"); }
  QColor Positive() const { return Paint(u"Positive"); }
  QColor Destructive() const { return Paint(u"Destructive"); }
  QColor DestructiveLight() const { return Paint(u"DestructiveLight"); }
  QColor Warning() const { return Paint(u"Warning"); }
  QColor WarningBg() const { return Paint(u"WarningBg"); }
  QColor WarningText() const { return Paint(u"WarningText"); }
  QColor DestructiveBg() const { return Paint(u"DestructiveBg"); }
  QColor DestructiveText() const { return Paint(u"DestructiveText"); }
  QColor DestructiveTextStrong() const { return Paint(u"DestructiveTextStrong"); }
  QColor ContentOnColor() const { return Paint(u"ContentOnColor"); }
  QColor ContentPrimary() const { return Paint(u"ContentPrimary"); }
  QColor ContentSecondary() const { return Paint(u"ContentSecondary"); }
  QColor ContentMuted() const { return Paint(u"ContentMuted"); }
  QColor ContentDimmed() const { return Paint(u"ContentDimmed"); }
  QColor ContentDark() const { return Paint(u"ContentDark"); }
  QColor ContentFaded() const { return Paint(u"ContentFaded"); }
  QColor DeleteBannerBg() const { return Paint(u"DeleteBannerBg"); }
  QColor DeleteBannerFgMuted() const { return Paint(u"DeleteBannerFgMuted"); }
  QColor DeleteRowHighlight() const { return Paint(u"DeleteRowHighlight"); }
  QColor OverlayHeavy() const { return Paint(u"OverlayHeavy"); }
  QColor OverlayMedium() const { return Paint(u"OverlayMedium"); }
  QColor OverlayLight() const { return Paint(u"OverlayLight"); }
  QColor ModalOverlay() const { return Paint(u"ModalOverlay"); }
  QColor PositiveTint() const { return Paint(u"PositiveTint"); }
  QColor PositiveBgTint() const { return Paint(u"PositiveBgTint"); }
  QColor DestructiveTint() const { return Paint(u"DestructiveTint"); }
  QColor DestructiveTagBg() const { return Paint(u"DestructiveTagBg"); }
  QColor WarningTint() const { return Paint(u"WarningTint"); }
  QColor WarningBgTint() const { return Paint(u"WarningBgTint"); }
  QColor InfoTint() const { return Paint(u"InfoTint"); }
  QColor InfoSubtle() const { return Paint(u"InfoSubtle"); }
  QColor InfoTagBg() const { return Paint(u"InfoTagBg"); }
  QColor StatusNew() const { return Paint(u"StatusNew"); }
  QColor StatusPending() const { return Paint(u"StatusPending"); }
  QColor StatusCleared() const { return Paint(u"StatusCleared"); }
  QColor Chart1() const { return Paint(u"Chart1"); }
  QColor Chart2() const { return Paint(u"Chart2"); }
  QColor Chart3() const { return Paint(u"Chart3"); }
  QColor Chart4() const { return Paint(u"Chart4"); }
  QColor Chart5() const { return Paint(u"Chart5"); }
  QColor Chart6() const { return Paint(u"Chart6"); }
  QColor Chart7() const { return Paint(u"Chart7"); }
  QColor Chart8() const { return Paint(u"Chart8"); }

  double ListRowHeight() const;
  double ButtonMinHeight() const;
  bool IsLight() const;
  VariantPalette* HeaderPalette() const;

 signals:
  void brushesChanged();
  void variantChanged();
  void headerPaletteChanged();

 private:
  QColor Paint(const char16_t* key) const;

  AppResources* resources_;
};

}  // namespace quintavel
