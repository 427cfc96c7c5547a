#pragma once

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "Common/Decimal.h"
#include "Domain/Entities/Account.h"
#include "Domain/Entities/Posting.h"
#include "Domain/Entities/RecordFwd.h"
#include "Domain/Services/CurrencyCatalog.h"
#include "Domain/ValueObjects/AccountPath.h"
#include "Domain/ValueObjects/AccountType.h"
#include "Ui/ViewModels/AutoCompleteRow.h"

namespace quintavel {

class RecordRowViewModel;

// The register's loaded lists, shared with every row context. The register replaces a list by a
// new immutable one when it changes (a load, a save, a delete), so a context always reads the
// current content and a reader on another thread keeps the list it took.
struct RegisterLists {
  // Both lists empty.
  RegisterLists();

  std::shared_ptr<const std::vector<Account>> Accounts =
      std::make_shared<const std::vector<Account>>();
  std::shared_ptr<const RecordList> Records;
};

// What a register row needs to know of the journal around it (accounts and their types, payees
// used before, the accounts a record from this account usually goes to, commodities), and the
// register's callbacks a row calls. One context is built per register load; rows made from an
// older load keep the older context, which still reads the register's current lists.
class RecordContext {
 public:
  using CategoryNamesSource = std::function<QStringList()>;
  using RowCallback = std::function<QCoro::Task<>(RecordRowViewModel*)>;

  // A transferable account suggestion with its score.
  struct ScoredAccount {
    quintavel::Account Account;
    double Score = 0;
  };

  RecordContext(std::shared_ptr<const RegisterLists> lists, CategoryNamesSource category_names);

  // A context over the lists as they are now, which a worker thread can read while the
  // register replaces its lists: the same one until they change (it keeps its answers). Only
  // on the UI thread; the snapshot itself can be read on any thread.
  std::shared_ptr<const RecordContext> Snapshot() const;

  const std::vector<Account>& Accounts() const { return *lists_->Accounts; }
  const RecordList& Records() const { return *lists_->Records; }
  const CategoryNamesSource& CategoryNames() const { return category_names_; }

  // Set by the register right after construction.
  RowCallback SaveCallback;
  RowCallback FilterToTransferCallback;
  RowCallback AttachmentsCallback;

  bool IsAccountCreditCard(const QString& name) const;
  bool IsCurrency(const QString& commodity) const;
  // The catalog IsCurrency answers from, for the record list read now: made on the thread pool
  // by the register's query pass, so that the first row after a load of a large journal does not
  // walk every record on the UI thread. Whether the context has one for `records` already.
  bool HasCurrencyCatalogFor(const std::shared_ptr<const RecordList>& records) const;
  void TakeCurrencyCatalog(std::shared_ptr<const RecordList> records,
                           CurrencyCatalog catalog) const;
  // The currency the catalog adds to the journal's own: the formatter's, as an ISO code when it
  // is known. Read on the UI thread.
  static QString ReportingCurrency();
  std::optional<AccountType> GetAccountType(const QString& display_name) const;
  std::optional<AccountPath> ResolveAccountPathByDisplayName(const QString& display_name) const;
  // The transferable account whose whole path is `name` (ignoring case): a typed full path names
  // the account it spells even when its root is not an English one ("Aktiva:Girokonto").
  std::optional<AccountPath> ResolveAccountPathByFullName(const QString& name) const;
  // The last name segment of the first asset or liability account the payee names (ignoring
  // case).
  std::optional<QString> GetMatchingAccountName(const QString& payee) const;
  static bool IsAssetLiabilityPair(std::optional<AccountType> a, AccountType b);
  static bool IsTransferPayee(const QString& payee);

  std::vector<TransferPayee> GetTransferPayeeSuggestions(const QString& current,
                                                         std::optional<Decimal> amount,
                                                         const QDate& today) const;
  std::vector<ScoredAccount> ScoreTransferTargets(const QString& current,
                                                  const std::vector<Account>& candidates,
                                                  const QDate& today) const;

  QStringList GetAvailablePayees() const;
  std::vector<KnownPayee> GetTopKnownPayees(int count, const QString& current,
                                            const QDate& today) const;
  std::vector<KnownPayee> GetAllKnownPayees() const;

  QStringList GetAvailableAccountNames() const;
  // A posting of the journal that wrote an amount of `commodity` (the latest one), whose text
  // shows how the journal writes that commodity; nothing when none did.
  std::optional<Posting> AmountStyleExample(const QString& commodity) const;
  std::optional<QString> GetAccountCommodity(const QString& name) const;
  QStringList GetAvailableCurrencies() const;

  // How much a record dated `date` counts towards a score on `today`: 1 / (days / 90 + 1).
  static double RecencyWeight(const QDate& date, const QDate& today);

 private:
  std::shared_ptr<const RegisterLists> lists_;
  CategoryNamesSource category_names_;
  // Transferable accounts by display name, lower-cased; the first of each name.
  QHash<QString, Account> by_display_name_;
  // Made from `catalog_source_`; made again once the register reads another list.
  mutable std::shared_ptr<const RecordList> catalog_source_;
  mutable std::optional<CurrencyCatalog> catalog_;
  // Answers drawn from the whole record list, kept while that list is current: the payee
  // drop-down asks again on every keystroke, and a walk over a large journal per keystroke would
  // hold up typing.
  mutable std::shared_ptr<const RecordList> payees_source_;
  mutable QStringList payees_;
  struct ScoreCache {
    std::shared_ptr<const RecordList> Source;
    QString Current;
    QDate Today;
    // Display name (lower-cased) -> score.
    QHash<QString, double> Scores;
  };
  mutable ScoreCache scores_;
  struct TopPayeesCache {
    std::shared_ptr<const RecordList> Source;
    QString Current;
    QDate Today;
    int Count = 0;
    std::vector<KnownPayee> Payees;
  };
  mutable TopPayeesCache top_payees_;
  mutable std::shared_ptr<const RecordList> styles_source_;
  mutable QHash<QString, std::optional<Posting>> styles_;
  // Guards the kept answers above: a snapshot is read by workers, one search after another.
  mutable std::mutex cache_mutex_;
  mutable std::shared_ptr<const RecordContext> snapshot_;
};

}  // namespace quintavel
