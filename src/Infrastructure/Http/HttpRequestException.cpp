#include "Infrastructure/Http/HttpError.h"
#include "Infrastructure/Http/HttpStatusName.h"

namespace quintavel {

HttpError HttpError::ForStatus(int status_code) {
  // The status name with its words apart: "NotFound" reads "Not Found".
  const QString name = HttpStatusName(status_code);
  QString phrase;
  for (qsizetype i = 0; i < name.size(); ++i) {
    if (i > 0 && name[i].isUpper() && name[i - 1].isLower()) phrase += u' ';
    phrase += name[i];
  }
  return HttpError(QStringLiteral("Response status code does not indicate success: %1 (%2).")
                       .arg(status_code)
                       .arg(phrase),
                   status_code);
}

}  // namespace quintavel
