/*
 * Holds one bridge account as a page row. Setters go through SetProperty, which is also given the
 * names of derived properties that change along with the stored one. HasCurrencyMismatch and IsNew
 * are computed on each read, so whatever feeds them must announce them too.
 */
#include "Ui/ViewModels/Import/SimpleFinAccountViewModel.h"

#include <QLocale>
#include <utility>

#include "Application/ValueObjects/CurrencyConfig.h"

namespace quintavel {

SimpleFinAccountViewModel::SimpleFinAccountViewModel(QObject* parent)
    : ViewModelBase(parent), existing_(std::make_shared<const ExistingNames>()) {}

void SimpleFinAccountViewModel::SetSimpleFinAccountId(const QString& id) {
  SetProperty(id_, id, QStringLiteral("SimpleFinAccountId"));
}

void SimpleFinAccountViewModel::SetDisplayName(const QString& name) {
  SetProperty(display_name_, name, QStringLiteral("DisplayName"));
}

void SimpleFinAccountViewModel::SetBalance(Decimal balance) {
  SetProperty(balance_, balance, QStringLiteral("Balance"));
}

QString SimpleFinAccountViewModel::BalanceText() const {
  return QLocale().toString(balance_.ToDouble(), 'f', 2);
}

void SimpleFinAccountViewModel::SetCurrency(const QString& currency) {
  SetProperty(currency_, currency, QStringLiteral("Currency"),
              {QStringLiteral("HasCurrencyMismatch")});
}

void SimpleFinAccountViewModel::SetConfiguredCurrencySymbol(const QString& symbol) {
  SetProperty(configured_symbol_, symbol, QStringLiteral("ConfiguredCurrencySymbol"),
              {QStringLiteral("HasCurrencyMismatch")});
}

bool SimpleFinAccountViewModel::HasCurrencyMismatch() const {
  // An account without a reported currency is never a mismatch; an empty configured symbol is
  // still compared.
  return !currency_.isEmpty() && !CurrencyConfig::MatchesIsoCode(configured_symbol_, currency_);
}

void SimpleFinAccountViewModel::SetQuintavelAccount(std::optional<QString> account) {
  SetProperty(quintavel_account_, std::move(account), QStringLiteral("QuintavelAccount"),
              {QStringLiteral("IsNew")});
}

bool SimpleFinAccountViewModel::IsNew() const {
  // A missing or blank account is not new, because there is no name to create yet.
  if (!quintavel_account_ || quintavel_account_->trimmed().isEmpty()) return false;
  return !existing_->Contains(*quintavel_account_);
}

void SimpleFinAccountViewModel::SetIsEnabled(bool enabled) {
  SetProperty(is_enabled_, enabled, QStringLiteral("IsEnabled"));
}

void SimpleFinAccountViewModel::SetExistingAccountNames(
    std::shared_ptr<const ExistingNames> names) {
  // IsNew dereferences the set unchecked, so null is replaced by an empty set, as in the
  // constructor. With an empty set, any non-blank name counts as new.
  existing_ = names ? std::move(names) : std::make_shared<const ExistingNames>();
  OnPropertyChanged(QStringLiteral("IsNew"));
}

}  // namespace quintavel
