#include "Infrastructure/Security/HarrowmintExecutablePath.h"

#include <QDir>

namespace quintavel {

QString HarrowmintExecutablePath(const std::optional<QString>& custom_location,
                                 const QString& application_folder) {
  if (custom_location && !custom_location->trimmed().isEmpty()) return *custom_location;
  return QDir(QDir(application_folder).filePath(QStringLiteral("harrowmint")))
      .filePath(QStringLiteral("harrowmint"));
}

}  // namespace quintavel
