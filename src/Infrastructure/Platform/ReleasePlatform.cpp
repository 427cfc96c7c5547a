#include "Infrastructure/Platform/ReleasePlatform.h"

#include <QSysInfo>

namespace quintavel {

QString ReleasePlatformIdentifier() {
#if defined(Q_OS_MACOS)
  const QString os = QStringLiteral("osx");
#elif defined(Q_OS_WIN)
  const QString os = QStringLiteral("win");
#else
  const QString os = QStringLiteral("linux");
#endif
  const QString cpu = QSysInfo::buildCpuArchitecture();
  if (cpu == QStringLiteral("arm64")) return os + QStringLiteral("-arm64");
  if (cpu == QStringLiteral("x86_64")) return os + QStringLiteral("-x64");
  return os + u'-' + cpu;
}

}  // namespace quintavel
