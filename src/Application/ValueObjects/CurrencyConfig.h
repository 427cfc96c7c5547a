#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

#include "Domain/ValueObjects/SymbolPosition.h"

namespace quintavel {

// The currency symbol a journal folder writes and shows its amounts with, and where it stands.
struct CurrencyConfig {
  // One choice of the settings screen: "€ (EUR)" with the symbol "€".
  struct Preset {
    QString Label;
    QString Symbol;
    friend bool operator==(const Preset&, const Preset&) = default;
  };

  // Taken exactly as given, not trimmed: a symbol ("$") or a code ("EUR").
  QString Symbol{};
  SymbolPosition Position = SymbolPosition::Before;

  friend bool operator==(const CurrencyConfig&, const CurrencyConfig&) = default;
  QString ToString() const;

  // One preset per pair of CurrencyEquivalence::Pairs(), in its order.
  static const std::vector<Preset>& Presets();

  // From the texts stored in the journal-folder configuration. An absent symbol is the locale's
  // (an empty stored one stays empty). The position is "after" or "none" ignoring letter case but
  // not blanks; anything else, or nothing, is Before.
  static CurrencyConfig FromJournalConfig(const std::optional<QString>& symbol,
                                          const std::optional<QString>& position);
  // The currency symbol of the user's current locale; "$" when it has none.
  static QString DetectSymbolFromLocale();
  // Whether the symbol is the table's symbol of that ISO code (letter case of the code ignored).
  // A code never matches itself: ("USD", "USD") is false, ("$", "usd") true.
  static bool MatchesIsoCode(QStringView symbol, QStringView iso_code);
};

}  // namespace quintavel
