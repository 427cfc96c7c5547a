#include "Ui/Assets/ApplicationFonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QString>
#include <QtGlobal>

namespace quintavel {

namespace {
constexpr const char* kFontFiles[] = {
    ":/quintavel/fonts/Inter-Regular.otf", ":/quintavel/fonts/Inter-Italic.otf",
    ":/quintavel/fonts/Inter-Medium.otf",  ":/quintavel/fonts/Inter-SemiBold.otf",
    ":/quintavel/fonts/Inter-Bold.otf",    ":/quintavel/fonts/materialdesignicons-webfont.ttf",
};
}  // namespace

bool LoadApplicationFonts() {
  bool all_loaded = true;
  for (const char* file : kFontFiles) {
    if (QFontDatabase::addApplicationFont(QString::fromLatin1(file)) < 0) {
      qWarning("Cannot load the font %s", file);
      all_loaded = false;
    }
  }
  // Keeps the platform's default size; only the family changes.
  QFont font = QGuiApplication::font();
  font.setFamilies({QStringLiteral("Inter")});
  QGuiApplication::setFont(font);
  return all_loaded;
}

}  // namespace quintavel
