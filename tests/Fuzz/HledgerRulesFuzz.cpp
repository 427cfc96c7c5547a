// libFuzzer entry for the hledger CSV rules reader: the bytes as a rules file, its rules read and
// every matcher text looked at as the importer does.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "Application/Services/HledgerRulesImporter.h"

using quintavel::HledgerRulesImporter;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (const quintavel::AutomationRule& rule : HledgerRulesImporter::Parse(text)) {
    (void)rule.ToString();
  }
  for (const QString& line : text.split(u'\n')) {
    (void)HledgerRulesImporter::ParseMatcher(line);
    (void)HledgerRulesImporter::LooksLikeRegex(line);
  }
  return 0;
}
