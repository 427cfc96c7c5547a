/*
 * Registers the fonts embedded in the program with Qt's font database and then makes one family
 * the application default. Font bytes come straight from the resource when it is stored
 * uncompressed, otherwise through an ordinary file read. A font that fails is reported and the
 * remaining ones are still tried.
 */
#include "Ui/Assets/ApplicationFonts.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QResource>
#include <QtGlobal>

namespace quintavel {

namespace {
constexpr const char* kFontFiles[] = {
    ":/quintavel/fonts/Inter-Regular.otf", ":/quintavel/fonts/Inter-Italic.otf",
    ":/quintavel/fonts/Inter-Medium.otf",  ":/quintavel/fonts/Inter-SemiBold.otf",
    ":/quintavel/fonts/Inter-Bold.otf",    ":/quintavel/fonts/materialdesignicons-webfont.ttf",
};
}  // namespace

QByteArray FontFileBytes(const QString& path) {
  if (path.startsWith(u':')) {
    const QResource resource(path);
    // Compressed resource data is no usable font as it lies, so it falls through to QFile, which
    // unpacks it while reading.
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression &&
        resource.data() != nullptr) {
      // Linked into the program: the bytes stay where they are for as long as it runs.
      return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                     static_cast<qsizetype>(resource.size()));
    }
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

bool LoadApplicationFonts() {
  bool all_loaded = true;
  for (const char* file : kFontFiles) {
    const QByteArray bytes = FontFileBytes(QString::fromLatin1(file));
    // Empty bytes mean the file could not be read; a negative id means Qt rejected its content.
    if (bytes.isEmpty() || QFontDatabase::addApplicationFontFromData(bytes) < 0) {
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
