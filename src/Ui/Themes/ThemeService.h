#pragma once

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

#include "Ui/Themes/AppResources.h"

namespace quintavel {

// One entry of a theme file: a colour ("Color") or a number ("Double").
using ThemeValue = std::variant<QColor, double>;
using ThemeResourceMap = QHash<QString, ThemeValue>;

// Applies the colour themes. A theme is a small XML file of keyed colours (and "ThemeIsLight")
// embedded at ":/quintavel/themes/<Name>.xml"; applying one recolours the background, accent and
// content brushes of the resources in place, requests the light or dark variant and sets the
// header bars' variant from the header colour's luminance.
//
// UI thread only. The application uses ThemeService::Current(), over AppResources::Current().
class ThemeService {
 public:
  static constexpr char16_t kDefaultTheme[] = u"Roastwood";

  explicit ThemeService(AppResources& resources);

  // The service of the running application's resources.
  static ThemeService& Current();

  // The ten theme names in the order the settings screen shows them.
  static const QStringList& AvailableThemes();
  // Where the named theme's file is.
  static QString ThemeLocation(const QString& name);

  // Applies the named theme, or Roastwood when the name is null or not one of the list's names
  // exactly. A listed theme whose file cannot be read throws (an installation fault).
  void ApplyTheme(const QString& name);
  // Applies the entries of a theme file already read (ApplyTheme's work after the reading).
  void ApplyThemeResources(const ThemeResourceMap& values);

  // The keyed colours and numbers of a theme file, later entries replacing earlier ones. Throws
  // InvalidStateError when the file cannot be opened or is not well-formed XML.
  static ThemeResourceMap LoadThemeResources(const QString& location);
  // Recolours the brush under `key` in place, or stores a new opaque brush of `color` there when
  // no brush stands under it.
  static void SetBrushColor(AppResources& resources, const QString& key, const QColor& color);

 private:
  AppResources& resources_;
  // The content brushes' colours before the first theme, which a theme without content colours
  // (every dark one) returns them to.
  std::optional<QHash<QString, QColor>> start_colors_;
};

}  // namespace quintavel
