#pragma once

#include <QtQml/qqmlregistration.h>

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>

#include "Common/Decimal.h"
#include "Domain/Entities/Posting.h"
#include "Domain/ValueObjects/AccountPath.h"
#include "Ui/ViewModels/SplitMode.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

// One line of a register row edited as several lines: a category (Allocation) or an account
// (Balance) with a memo, an amount typed as text and a currency. `Amount` is seen from the
// register's account: an income or expense posting's amount negated, any other unchanged.
// The owning row watches the line's announcements to keep its remaining amount current, and
// turns the line into a posting when it builds the record to save.
class SplitLineViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Split lines are made by their row")
  Q_PROPERTY(
      QString accountName READ AccountName WRITE SetAccountName NOTIFY accountNameChanged FINAL)
  Q_PROPERTY(QString memo READ Memo WRITE SetMemo NOTIFY memoChanged FINAL)
  Q_PROPERTY(QString amountText READ AmountText WRITE SetAmountText NOTIFY amountTextChanged FINAL)
  Q_PROPERTY(QString amountDisplay READ AmountDisplay NOTIFY amountDisplayChanged FINAL)
  Q_PROPERTY(QString currency READ Currency WRITE SetCurrency NOTIFY currencyChanged FINAL)
  Q_PROPERTY(bool isForeignCommodity READ IsForeignCommodity NOTIFY currencyChanged FINAL)
  Q_PROPERTY(bool isRemovable READ IsRemovable NOTIFY isRemovableChanged FINAL)
  Q_PROPERTY(
      QStringList availableAccounts READ AvailableAccounts NOTIFY availableAccountsChanged FINAL)
  Q_PROPERTY(QStringList availableCurrencies READ AvailableCurrencies NOTIFY
                 availableCurrenciesChanged FINAL)
  Q_PROPERTY(quintavel::Command* removeCommand READ RemoveCommand CONSTANT FINAL)
  // The exact values as invariant text, so bindings see them change with the typed amount.
  Q_PROPERTY(QString amount READ AmountValueText NOTIFY amountChanged FINAL)
  Q_PROPERTY(QString declaredContribution READ DeclaredContributionText NOTIFY
                 declaredContributionChanged FINAL)

 public:
  using RemoveCallback = std::function<void(SplitLineViewModel*)>;
  using NamesProvider = std::function<QStringList()>;
  using CanRemoveTest = std::function<bool()>;
  using AccountResolver = std::function<AccountPath(const QString&)>;

  // `can_remove` absent: always removable; `available_currencies` absent: none offered.
  SplitLineViewModel(RemoveCallback remove, NamesProvider available_accounts,
                     CanRemoveTest can_remove = {}, NamesProvider available_currencies = {},
                     QObject* parent = nullptr);

  // The symbol of the current currency formatter; "$" without a formatter or symbol.
  static QString DefaultCurrency();

  // Reads typed amount text: white space around it, a sign before or after the number or
  // parentheses around it for a negative value, "," between digit groups, "." as decimal point,
  // an exponent ("1e3") and the generic currency sign "¤". A lone comma not followed by exactly
  // three digits is the decimal point, as everywhere amounts are read ("12,50" is 12.50, "1,250"
  // is 1250). Nothing for other text or a value beyond the decimal range.
  static std::optional<Decimal> ParseAmountText(QStringView text);

  QString AccountName() const { return account_name_; }
  void SetAccountName(const QString& name);
  QString Memo() const { return memo_; }
  void SetMemo(const QString& memo);
  Decimal Amount() const { return amount_; }
  QString AmountValueText() const { return amount_.ToString(); }
  void SetAmount(Decimal amount);
  QString Currency() const { return currency_; }
  void SetCurrency(const QString& currency);

  // "" for zero, else every digit the amount holds ("12.50", "-5").
  QString AmountText() const;
  // Blank text is zero; text that does not read changes nothing and announces nothing.
  void SetAmountText(const QString& text);
  QString AmountDisplay() const;

  // Set by the owner; announce nothing.
  QString RowCurrency() const { return row_currency_; }
  void SetRowCurrency(const QString& currency) { row_currency_ = currency; }
  const std::optional<Posting>& SourcePosting() const { return source_posting_; }
  void SetSourcePosting(std::optional<Posting> posting) { source_posting_ = std::move(posting); }
  Decimal ConversionRate() const { return conversion_rate_; }
  void SetConversionRate(Decimal rate) { conversion_rate_ = rate; }

  bool IsForeignCommodity() const;
  // The line's amount in the row's currency.
  Decimal DeclaredContribution() const;
  QString DeclaredContributionText() const { return DeclaredContribution().ToString(); }
  bool IsRemovable() const { return CanRemove(); }
  QStringList AvailableAccounts() const { return available_accounts_(); }
  QStringList AvailableCurrencies() const;
  Command* RemoveCommand();

  // Re-evaluates whether the line can be removed (the owner added or removed a line).
  void NotifyCanRemoveChanged();

  // The line as a posting of a record in `mode`. A line loaded from a posting keeps that
  // posting's account while its name is unchanged, and its inferred flag, price, cost and import
  // tag always. `root_hint` "Income" makes a typed category an income one.
  Posting ToPosting(SplitMode mode, const QString& root_hint,
                    const AccountResolver& resolve_account) const;
  static AccountPath BuildCategoryPath(const QString& name, const QString& root_hint);

 signals:
  void accountNameChanged();
  void memoChanged();
  void amountTextChanged();
  void amountDisplayChanged();
  void currencyChanged();
  void isRemovableChanged();
  void availableAccountsChanged();
  void availableCurrenciesChanged();
  void amountChanged();
  void declaredContributionChanged();

 private:
  bool CanRemove() const { return !can_remove_ || can_remove_(); }

  RemoveCallback remove_;
  NamesProvider available_accounts_;
  CanRemoveTest can_remove_;
  NamesProvider available_currencies_;

  QString account_name_;
  QString memo_;
  Decimal amount_;
  QString currency_;
  QString row_currency_;
  std::optional<Posting> source_posting_;
  Decimal conversion_rate_ = Decimal::One;
  Command* remove_command_ = nullptr;
};

}  // namespace quintavel
