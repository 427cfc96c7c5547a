#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

namespace quintavel {

// Which currency symbols and ISO codes denote the same currency ("$" and "USD").
class CurrencyEquivalence {
 public:
  struct Pair {
    QString Symbol;
    QString IsoCode;
    friend bool operator==(const Pair&, const Pair&) = default;
  };

  CurrencyEquivalence() = delete;

  // "$" USD, "€" EUR, "A$" AUD, "£" GBP, "C$" CAD, in that order.
  static const std::vector<Pair>& Pairs();

  // The ISO code paired with exactly this symbol (case-sensitive): "$" gives "USD"; "USD", "usd"
  // and "US$" give nothing.
  static std::optional<QString> ResolveIso(QStringView symbol);
  // Whether the text is any symbol or ISO code of the table, ignoring letter case.
  static bool IsKnown(QStringView code);
  // Equal ignoring letter case, or one is the symbol of the other's ISO code (ignoring case):
  // "$", "USD" and "usd" are the same; "$" and "A$" are not.
  static bool AreSame(QStringView a, QStringView b);
  // The way the journal already spells `code`: `code` itself when a known commodity equals it
  // exactly, else the first known commodity that AreSame with it, else `code`.
  static QString ResolvePreferred(const QString& code, const QStringList& known_commodities);
};

}  // namespace quintavel
