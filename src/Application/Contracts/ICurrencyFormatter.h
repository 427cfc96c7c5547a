#pragma once

#include <QString>
#include <QStringView>

#include "Application/ValueObjects/CurrencyConfig.h"
#include "Common/Decimal.h"

namespace quintavel {

// Turns amounts into text with the journal folder's currency symbol. Numbers are in one form
// whatever the locale: "," between groups of three integer digits, "." as decimal point, "-" in
// front, rounded half away from zero.
class ICurrencyFormatter {
 public:
  virtual ~ICurrencyFormatter() = default;

  // The configuration in use, as one value.
  virtual CurrencyConfig Config() const = 0;
  // Replaces the configuration as a whole; a reader on another thread sees the old or the new one.
  virtual void SetConfig(CurrencyConfig config) = 0;

  // Before: the symbol then the text; After: the text, a blank, the symbol; None: the text.
  virtual QString Wrap(QStringView text) const = 0;
  // Two decimals, then Wrap: -5 gives "$-5.00".
  virtual QString FormatDisplay(Decimal amount) const = 0;
  // The sign outside the symbol's number: "$-5.00", "-10.00 EUR"; a negative amount that rounds
  // to zero keeps its "-".
  virtual QString FormatSigned(Decimal amount) const = 0;
  // Rounded to a whole number, no decimals, then Wrap.
  virtual QString FormatNoDecimals(Decimal amount) const = 0;
};

}  // namespace quintavel
