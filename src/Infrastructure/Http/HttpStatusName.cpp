#include "Infrastructure/Http/HttpStatusName.h"

namespace quintavel {

QString HttpStatusName(int status) {
  const char* name = nullptr;
  switch (status) {
    case 100:
      name = "Continue";
      break;
    case 101:
      name = "SwitchingProtocols";
      break;
    case 102:
      name = "Processing";
      break;
    case 103:
      name = "EarlyHints";
      break;
    case 200:
      name = "OK";
      break;
    case 201:
      name = "Created";
      break;
    case 202:
      name = "Accepted";
      break;
    case 203:
      name = "NonAuthoritativeInformation";
      break;
    case 204:
      name = "NoContent";
      break;
    case 205:
      name = "ResetContent";
      break;
    case 206:
      name = "PartialContent";
      break;
    case 207:
      name = "MultiStatus";
      break;
    case 208:
      name = "AlreadyReported";
      break;
    case 226:
      name = "IMUsed";
      break;
    case 300:
      name = "MultipleChoices";
      break;
    case 301:
      name = "MovedPermanently";
      break;
    case 302:
      name = "Found";
      break;
    case 303:
      name = "SeeOther";
      break;
    case 304:
      name = "NotModified";
      break;
    case 305:
      name = "UseProxy";
      break;
    case 306:
      name = "Unused";
      break;
    case 307:
      name = "TemporaryRedirect";
      break;
    case 308:
      name = "PermanentRedirect";
      break;
    case 400:
      name = "BadRequest";
      break;
    case 401:
      name = "Unauthorized";
      break;
    case 402:
      name = "PaymentRequired";
      break;
    case 403:
      name = "Forbidden";
      break;
    case 404:
      name = "NotFound";
      break;
    case 405:
      name = "MethodNotAllowed";
      break;
    case 406:
      name = "NotAcceptable";
      break;
    case 407:
      name = "ProxyAuthenticationRequired";
      break;
    case 408:
      name = "RequestTimeout";
      break;
    case 409:
      name = "Conflict";
      break;
    case 410:
      name = "Gone";
      break;
    case 411:
      name = "LengthRequired";
      break;
    case 412:
      name = "PreconditionFailed";
      break;
    case 413:
      name = "RequestEntityTooLarge";
      break;
    case 414:
      name = "RequestUriTooLong";
      break;
    case 415:
      name = "UnsupportedMediaType";
      break;
    case 416:
      name = "RequestedRangeNotSatisfiable";
      break;
    case 417:
      name = "ExpectationFailed";
      break;
    case 421:
      name = "MisdirectedRequest";
      break;
    case 422:
      name = "UnprocessableEntity";
      break;
    case 423:
      name = "Locked";
      break;
    case 424:
      name = "FailedDependency";
      break;
    case 426:
      name = "UpgradeRequired";
      break;
    case 428:
      name = "PreconditionRequired";
      break;
    case 429:
      name = "TooManyRequests";
      break;
    case 431:
      name = "RequestHeaderFieldsTooLarge";
      break;
    case 451:
      name = "UnavailableForLegalReasons";
      break;
    case 500:
      name = "InternalServerError";
      break;
    case 501:
      name = "NotImplemented";
      break;
    case 502:
      name = "BadGateway";
      break;
    case 503:
      name = "ServiceUnavailable";
      break;
    case 504:
      name = "GatewayTimeout";
      break;
    case 505:
      name = "HttpVersionNotSupported";
      break;
    case 506:
      name = "VariantAlsoNegotiates";
      break;
    case 507:
      name = "InsufficientStorage";
      break;
    case 508:
      name = "LoopDetected";
      break;
    case 510:
      name = "NotExtended";
      break;
    case 511:
      name = "NetworkAuthenticationRequired";
      break;
    default:
      break;
  }
  return name ? QString::fromLatin1(name) : QString::number(status);
}

}  // namespace quintavel
