#include "Domain/ValueObjects/CurrencyEquivalence.h"

#include <QHash>

namespace quintavel {
namespace {

bool EqualsIgnoringCase(QStringView a, QStringView b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

const QHash<QString, QString>& IsoBySymbol() {
  static const QHash<QString, QString> map = [] {
    QHash<QString, QString> built;
    for (const auto& pair : CurrencyEquivalence::Pairs()) built.insert(pair.Symbol, pair.IsoCode);
    return built;
  }();
  return map;
}

}  // namespace

const std::vector<CurrencyEquivalence::Pair>& CurrencyEquivalence::Pairs() {
  static const std::vector<Pair> pairs{
      {QStringLiteral("$"), QStringLiteral("USD")},  {QStringLiteral("€"), QStringLiteral("EUR")},
      {QStringLiteral("A$"), QStringLiteral("AUD")}, {QStringLiteral("£"), QStringLiteral("GBP")},
      {QStringLiteral("C$"), QStringLiteral("CAD")},
  };
  return pairs;
}

std::optional<QString> CurrencyEquivalence::ResolveIso(QStringView symbol) {
  const auto& map = IsoBySymbol();
  const auto found = map.constFind(symbol.toString());
  if (found == map.cend()) return std::nullopt;
  return found.value();
}

bool CurrencyEquivalence::IsKnown(QStringView code) {
  for (const auto& pair : Pairs()) {
    if (EqualsIgnoringCase(code, pair.Symbol) || EqualsIgnoringCase(code, pair.IsoCode)) {
      return true;
    }
  }
  return false;
}

bool CurrencyEquivalence::AreSame(QStringView a, QStringView b) {
  if (EqualsIgnoringCase(a, b)) return true;
  if (const auto iso = ResolveIso(a); iso && EqualsIgnoringCase(*iso, b)) return true;
  if (const auto iso = ResolveIso(b); iso && EqualsIgnoringCase(*iso, a)) return true;
  return false;
}

QString CurrencyEquivalence::ResolvePreferred(const QString& code,
                                              const QStringList& known_commodities) {
  const QString* equivalent = nullptr;
  for (const QString& known : known_commodities) {
    if (known == code) return code;
    if (!equivalent && AreSame(code, known)) equivalent = &known;
  }
  return equivalent ? *equivalent : code;
}

}  // namespace quintavel
