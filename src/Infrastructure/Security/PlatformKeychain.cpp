#include "Infrastructure/Security/PlatformKeychain.h"

#include <QSysInfo>

#include "Infrastructure/Security/SecretToolKeychain.h"
#include "Infrastructure/Security/SecurityToolKeychain.h"

namespace quintavel {

std::shared_ptr<IKeychain> CreatePlatformKeychain() {
  if (QSysInfo::kernelType() == QStringLiteral("darwin")) {
    return std::make_shared<SecurityToolKeychain>();
  }
  return std::make_shared<SecretToolKeychain>();
}

}  // namespace quintavel
