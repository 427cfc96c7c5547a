#include "Application/Contracts/IDropboxOAuthService.h"

#include "Common/UrlText.h"

namespace quintavel {

QString IDropboxOAuthService::BuildAuthorizeUrl(const QString& code_challenge,
                                                const DropboxSettings& settings) {
  return TrimEndSlashes(settings.WebUrl) + QStringLiteral("/oauth2/authorize?client_id=") +
         settings.AppKey +
         QStringLiteral("&response_type=code&token_access_type=offline&code_challenge=") +
         code_challenge + QStringLiteral("&code_challenge_method=S256");
}

}  // namespace quintavel
