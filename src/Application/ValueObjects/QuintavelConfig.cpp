#include "Application/ValueObjects/QuintavelConfig.h"

#include <QStringList>

#include "Common/RecordText.h"

namespace quintavel {

namespace {
template <class T>
QString VectorText(const std::optional<std::vector<T>>& items) {
  if (!items) return QString();
  QStringList parts;
  for (const T& item : *items) parts << item.ToString();
  return u'[' + parts.join(QStringLiteral(", ")) + u']';
}
}  // namespace

QString QuintavelConfig::ToString() const {
  return RecordText(u"QuintavelConfig",
                    {{u"Rules", VectorText(Rules)},
                     {u"Remotes", VectorText(Remotes)},
                     {u"CurrencySymbol", ToText(CurrencySymbol)},
                     {u"CurrencyPosition", ToText(CurrencyPosition)},
                     {u"ApplyRulesOnImport", ToText(ApplyRulesOnImport)},
                     {u"BankFileImportProfiles", VectorText(BankFileImportProfiles)},
                     {u"AccountMaps", VectorText(AccountMaps)},
                     {u"AutoFetchInterval", ToText(AutoFetchInterval)},
                     {u"LastPriceFetch", ToText(LastPriceFetch)},
                     {u"CostBasisMethod", ToText(CostBasisMethod)}});
}

}  // namespace quintavel
