#pragma once

#include <QtQml/qqmlregistration.h>

#include <QSet>
#include <QString>
#include <memory>
#include <optional>

#include "Common/Decimal.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

// One account of the SimpleFIN bridge on the SimpleFIN page: what the bridge reports, the journal
// account it is linked to, and whether it takes part in an import.
class SimpleFinAccountViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the SimpleFIN page")
  Q_PROPERTY(
      QString simpleFinAccountId READ SimpleFinAccountId NOTIFY simpleFinAccountIdChanged FINAL)
  Q_PROPERTY(QString displayName READ DisplayName NOTIFY displayNameChanged FINAL)
  // The balance as shown: two decimals, grouped as the current locale groups them.
  Q_PROPERTY(QString balance READ BalanceText NOTIFY balanceChanged FINAL)
  Q_PROPERTY(QString currency READ Currency NOTIFY currencyChanged FINAL)
  Q_PROPERTY(QString configuredCurrencySymbol READ ConfiguredCurrencySymbol NOTIFY
                 configuredCurrencySymbolChanged FINAL)
  Q_PROPERTY(
      bool hasCurrencyMismatch READ HasCurrencyMismatch NOTIFY hasCurrencyMismatchChanged FINAL)
  Q_PROPERTY(QString quintavelAccount READ QuintavelAccountText WRITE SetQuintavelAccountText NOTIFY
                 quintavelAccountChanged FINAL)
  Q_PROPERTY(bool isNew READ IsNew NOTIFY isNewChanged FINAL)
  Q_PROPERTY(bool isEnabled READ IsEnabled WRITE SetIsEnabled NOTIFY isEnabledChanged FINAL)

 public:
  // Journal account names that exist already, compared as the set was built (exactly, or
  // case-folded when `folded`).
  struct ExistingNames {
    QSet<QString> Names;
    bool Folded = false;
    bool Contains(const QString& name) const {
      return Names.contains(Folded ? name.toCaseFolded() : name);
    }
  };

  explicit SimpleFinAccountViewModel(QObject* parent = nullptr);

  const QString& SimpleFinAccountId() const { return id_; }
  void SetSimpleFinAccountId(const QString& id);
  const QString& DisplayName() const { return display_name_; }
  void SetDisplayName(const QString& name);
  Decimal Balance() const { return balance_; }
  void SetBalance(Decimal balance);
  // The balance with two decimals, grouped as the current locale groups them.
  QString BalanceText() const;
  const QString& Currency() const { return currency_; }
  void SetCurrency(const QString& currency);
  const QString& ConfiguredCurrencySymbol() const { return configured_symbol_; }
  void SetConfiguredCurrencySymbol(const QString& symbol);
  bool HasCurrencyMismatch() const;
  const std::optional<QString>& QuintavelAccount() const { return quintavel_account_; }
  void SetQuintavelAccount(std::optional<QString> account);
  QString QuintavelAccountText() const { return quintavel_account_.value_or(QString()); }
  void SetQuintavelAccountText(const QString& account) { SetQuintavelAccount(account); }
  bool IsNew() const;
  bool IsEnabled() const { return is_enabled_; }
  void SetIsEnabled(bool enabled);
  void SetExistingAccountNames(std::shared_ptr<const ExistingNames> names);

 signals:
  void simpleFinAccountIdChanged();
  void displayNameChanged();
  void balanceChanged();
  void currencyChanged();
  void configuredCurrencySymbolChanged();
  void hasCurrencyMismatchChanged();
  void quintavelAccountChanged();
  void isNewChanged();
  void isEnabledChanged();

 private:
  QString id_;
  QString display_name_;
  Decimal balance_;
  QString currency_ = QStringLiteral("USD");
  QString configured_symbol_ = QStringLiteral("$");
  std::optional<QString> quintavel_account_;
  bool is_enabled_ = true;
  std::shared_ptr<const ExistingNames> existing_;
};

}  // namespace quintavel
