#include "Application/ValueObjects/CurrencyConfig.h"

#include <QLocale>

#include "Domain/ValueObjects/CurrencyEquivalence.h"

namespace quintavel {

QString CurrencyConfig::ToString() const {
  return QStringLiteral("CurrencyConfig { Symbol = ") + Symbol + QStringLiteral(", Position = ") +
         ToText(Position) + QStringLiteral(" }");
}

const std::vector<CurrencyConfig::Preset>& CurrencyConfig::Presets() {
  static const std::vector<Preset> presets = [] {
    std::vector<Preset> built;
    for (const auto& pair : CurrencyEquivalence::Pairs()) {
      built.push_back(
          {pair.Symbol + QStringLiteral(" (") + pair.IsoCode + QStringLiteral(")"), pair.Symbol});
    }
    return built;
  }();
  return presets;
}

CurrencyConfig CurrencyConfig::FromJournalConfig(const std::optional<QString>& symbol,
                                                 const std::optional<QString>& position) {
  CurrencyConfig config;
  config.Symbol = symbol ? *symbol : DetectSymbolFromLocale();
  if (position) {
    const QString lower = position->toLower();
    if (lower == u"after") {
      config.Position = SymbolPosition::After;
    } else if (lower == u"none") {
      config.Position = SymbolPosition::None;
    }
  }
  return config;
}

QString CurrencyConfig::DetectSymbolFromLocale() {
  const QString symbol = QLocale().currencySymbol(QLocale::CurrencySymbol);
  return symbol.trimmed().isEmpty() ? QStringLiteral("$") : symbol;
}

bool CurrencyConfig::MatchesIsoCode(QStringView symbol, QStringView iso_code) {
  const auto resolved = CurrencyEquivalence::ResolveIso(symbol);
  return resolved && resolved->compare(iso_code, Qt::CaseInsensitive) == 0;
}

}  // namespace quintavel
