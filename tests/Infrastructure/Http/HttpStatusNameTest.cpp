#include <gtest/gtest.h>

#include "Infrastructure/Http/HttpStatusName.h"

namespace quintavel {
namespace {

// Where the one-word name and the phrase are not the same words, and the statuses without either.
TEST(HttpStatusNameTest, NameAndPhraseOfAStatus) {
  struct Case {
    int status;
    const char* name;
    const char* phrase;
  };
  const Case cases[] = {
      {200, "OK", "OK"},
      {203, "NonAuthoritativeInformation", "Non-Authoritative Information"},
      {404, "NotFound", "Not Found"},
      {414, "RequestUriTooLong", "Request-URI Too Long"},
      {429, "TooManyRequests", "Too Many Requests"},
      {505, "HttpVersionNotSupported", "HTTP Version Not Supported"},
      {102, "Processing", ""},
      {506, "VariantAlsoNegotiates", ""},
      {511, "NetworkAuthenticationRequired", "Network Authentication Required"},
      {599, "599", ""},
      {99, "99", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(HttpStatusName(c.status), QString::fromLatin1(c.name));
    EXPECT_EQ(HttpReasonPhrase(c.status), QString::fromLatin1(c.phrase));
  }
}

}  // namespace
}  // namespace quintavel
