#include "Application/ValueObjects/YearTarget.h"

#include "Common/RecordText.h"

namespace quintavel {

QString YearTarget::File::ToString() const { return RecordText(u"File", {{u"Path", Path}}); }

QString YearTarget::None::ToString() const { return RecordText(u"None", {}); }

QString YearTarget::ToString() const {
  return std::visit([](const auto& target) { return target.ToString(); }, case_);
}

const QRegularExpression& YearJournalFileNameRegex() {
  static const QRegularExpression regex(
      QStringLiteral("^\\d{4}\\.journal$"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  return regex;
}

bool IsYearJournalFile(QStringView path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  const QStringView name = slash < 0 ? path : path.sliced(slash + 1);
  return YearJournalFileNameRegex().match(name).hasMatch();
}

}  // namespace quintavel
