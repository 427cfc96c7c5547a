#pragma once

#include <QString>
#include <QStringView>
#include <memory>
#include <mutex>

#include "Application/Contracts/ICurrencyFormatter.h"
#include "Application/ValueObjects/CurrencyConfig.h"

namespace quintavel {

// The one formatter of the application. Starts with "$" before the number; the currency service
// replaces the configuration after each journal load.
class CurrencyFormatter final : public ICurrencyFormatter {
 public:
  CurrencyFormatter();
  explicit CurrencyFormatter(CurrencyConfig config);

  CurrencyConfig Config() const override;
  void SetConfig(CurrencyConfig config) override;

  QString Wrap(QStringView text) const override;
  QString FormatDisplay(Decimal amount) const override;
  QString FormatSigned(Decimal amount) const override;
  QString FormatNoDecimals(Decimal amount) const override;

 private:
  // Each call formats with one snapshot, so it never mixes two configurations.
  std::shared_ptr<const CurrencyConfig> Snapshot() const;
  static QString Wrap(const CurrencyConfig& config, QStringView text);

  mutable std::mutex mutex_;
  std::shared_ptr<const CurrencyConfig> config_;
};

}  // namespace quintavel
