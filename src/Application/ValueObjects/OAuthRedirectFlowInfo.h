#pragma once

#include <QString>

namespace quintavel {

// A prepared redirect sign-in: open AuthorizeUrl in the browser, then complete the flow with
// CodeVerifier and RedirectUri.
struct OAuthRedirectFlowInfo {
  QString AuthorizeUrl;
  // The relay page's address, sent again in the code exchange.
  QString RedirectUri;
  QString CodeVerifier;
  // The listener's port, "." and 43 random base64url characters.
  QString State;

  bool operator==(const OAuthRedirectFlowInfo&) const = default;
};

}  // namespace quintavel
