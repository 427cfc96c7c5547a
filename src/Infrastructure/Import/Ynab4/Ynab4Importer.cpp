/*
 * Imports a YNAB4 budget folder as journal records. ImportFromFolderAsync follows the names in the
 * folder's small files to the device that knows most, reads that device's full budget and hands
 * the text to the thread pool, where it is parsed and passed to ConvertBudget. That method indexes
 * accounts, payees and categories by id, pairs split parts with the transfers they stand for, then
 * builds the transaction records and after them the allocations. The indexes hold pointers into
 * the parsed budget, which must therefore stay in place and unchanged until the conversion ends.
 */
#include "Infrastructure/Import/Ynab4/Ynab4Importer.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "Application/Contracts/Roles/YnabImportResults.h"
#include "Common/Error.h"
#include "Common/ErrorCode.h"
#include "Common/Exceptions.h"
#include "Common/OffThread.h"
#include "Domain/Entities/Record.h"
#include "Infrastructure/Import/JournalWriter.h"
#include "Infrastructure/Import/Ynab/YnabText.h"
#include "Infrastructure/Import/Ynab4/Ynab4JsonContext.h"
#include "Infrastructure/Pricing/PricingJsonContext.h"

namespace quintavel {

namespace {

// Ids with a fixed meaning. The first two are compared whole; the last two are prefixes, and the
// text after them is an account id.
const QString kImmediateIncome = QStringLiteral("Category/__ImmediateIncome__");
const QString kSplit = QStringLiteral("Category/__Split__");
const QString kPreYnabDebt = QStringLiteral("Category/PreYNABDebt/");
const QString kTransferPayee = QStringLiteral("Payee/Transfer:");

Error Fail(const QString& message) { return Error{ErrorCode::Ynab4Importer, message}; }

// Cleaning resolves ".." by text alone, so a name read from a file has to pass IsPlainName before
// it is joined, or the result could lie outside the folder.
QString Join(const QString& folder, const QString& name) {
  return QDir::cleanPath(folder + QDir::separator() + name);
}

// A single folder name: a name from the budget's own files must not lead out of its folder.
bool IsPlainName(const QString& name) {
  // Both kinds of slash are refused on every platform, so a budget folder is judged alike wherever
  // it is opened: "data1" passes, "../data1" and "a\b" do not.
  return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
         !name.contains(u'\\') && !QDir::isAbsolutePath(name);
}

// An absent text and an empty one both count as no text, which lets callers dereference the
// optional after a single test.
bool HasText(const std::optional<QString>& text) { return text && !text->isEmpty(); }

// Tested on the name as read, before cleaning. Such groups get no allocations and no "Budget:"
// accounts, but a transaction in one of them still resolves to its "Expenses:" account.
bool IsInternalGroup(const QString& master) {
  return master.startsWith(QStringLiteral("__")) || master == u"Hidden Categories";
}

struct CategoryNames {
  QString Master;
  QString Sub;
};

// Live sub-categories by id, in file order; a repeated id takes the later names in the earlier
// place.
class CategoryLookup {
 public:
  explicit CategoryLookup(const Ynab4Budget& budget) {
    if (!budget.MasterCategories) return;
    for (const Ynab4MasterCategory& master : *budget.MasterCategories) {
      // A deleted or nameless group takes all its sub-categories with it, even those not marked
      // deleted themselves.
      if (master.IsTombstone || !master.Name || !master.SubCategories) continue;
      for (const Ynab4SubCategory& sub : *master.SubCategories) {
        if (sub.IsTombstone || !sub.EntityId || !sub.Name) continue;
        const auto it = index_.constFind(*sub.EntityId);
        if (it != index_.constEnd()) {
          entries_[*it].second = CategoryNames{*master.Name, *sub.Name};
        } else {
          // The size before the append is the place of the new entry. Places are stored instead of
          // pointers because the vector may move its elements as it grows.
          index_.insert(*sub.EntityId, entries_.size());
          entries_.emplace_back(*sub.EntityId, CategoryNames{*master.Name, *sub.Name});
        }
      }
    }
  }

  // The pointer leads into entries_, which is filled in the constructor alone, so it holds as long
  // as this lookup lives.
  const CategoryNames* Find(const QString& id) const {
    const auto it = index_.constFind(id);
    return it == index_.constEnd() ? nullptr : &entries_[*it].second;
  }
  const std::vector<std::pair<QString, CategoryNames>>& Entries() const { return entries_; }

 private:
  QHash<QString, std::size_t> index_;
  std::vector<std::pair<QString, CategoryNames>> entries_;
};

// The live entities of one kind by id; a repeated id is a damaged budget.
template <class T>
QHash<QString, const T*> LiveById(const std::optional<std::vector<T>>& items, QStringView kind) {
  QHash<QString, const T*> lookup;
  if (!items) return lookup;
  for (const T& item : *items) {
    // Deleted entities are passed over before the duplicate check, so a deleted one may share its
    // id with a live one without failing the import.
    if (item.IsTombstone || !item.EntityId) continue;
    if (lookup.contains(*item.EntityId)) {
      throw InvalidStateError(
          QStringLiteral("Two %1 have the id \"%2\"").arg(kind, *item.EntityId));
    }
    // Stores the address of the element in the caller's vector; the lookup is of no use once that
    // vector is changed or gone.
    lookup.insert(*item.EntityId, &item);
  }
  return lookup;
}

// Keeps texts in the order of their first addition and ignores repeats, so the resulting lists do
// not depend on hash order.
class OrderedSet {
 public:
  void Add(const QString& text) {
    if (seen_.contains(text)) return;
    seen_.insert(text);
    list_.append(text);
  }
  // Gives the list away but leaves seen_ filled, so a text added before would be ignored if added
  // again. Call it once, after the last Add.
  QStringList Take() { return std::move(list_); }

 private:
  QSet<QString> seen_;
  QStringList list_;
};

// The two special forms are tested before the lookup, since their ids need not belong to a
// category in the file. With an account "a7" named "Visa", "Category/PreYNABDebt/a7" becomes
// "Expenses:Pre-YNAB Debt:Visa"; if that account is deleted, the last part is "Unknown". No result
// means that the caller posts to the adjustment account.
std::optional<QString> ResolveCategoryAccount(const std::optional<QString>& id,
                                              const CategoryLookup& categories,
                                              const QHash<QString, const Ynab4Account*>& accounts) {
  if (!HasText(id)) return std::nullopt;
  if (*id == kImmediateIncome) return ynab::ReadyToAssign();
  if (id->startsWith(kPreYnabDebt)) {
    const auto it = accounts.constFind(id->mid(kPreYnabDebt.size()));
    const QString name = it == accounts.constEnd()
                             ? QStringLiteral("Unknown")
                             : (*it)->AccountName.value_or(QStringLiteral("Unknown"));
    return QStringLiteral("Expenses:Pre-YNAB Debt:") + ynab::SanitizeAccountName(name);
  }
  if (const CategoryNames* names = categories.Find(*id)) {
    return QStringLiteral("Expenses:") + ynab::SanitizeAccountName(names->Master) + u':' +
           ynab::SanitizeAccountName(names->Sub);
  }
  return std::nullopt;
}

// A missing id, an id of a deleted or absent payee and a payee without a name all give "Unknown",
// so a record can be made in each case.
QString ResolvePayeeName(const std::optional<QString>& id,
                         const QHash<QString, const Ynab4Payee*>& payees) {
  if (!id) return QStringLiteral("Unknown");
  const auto it = payees.constFind(*id);
  if (it == payees.constEnd()) return QStringLiteral("Unknown");
  return ynab::SanitizeDescription((*it)->Name.value_or(QStringLiteral("Unknown")));
}

std::vector<Record> ConvertBudgetAllocations(const Ynab4Budget& budget,
                                             const CategoryLookup& categories,
                                             const QString& commodity) {
  std::vector<Record> records;
  if (!budget.MonthlyBudgets) return records;
  for (const Ynab4MonthlyBudget& monthly : *budget.MonthlyBudgets) {
    if (!monthly.Month) continue;
    const std::optional<QDate> month = PricingJsonContext::ParseExactDate(*monthly.Month);
    // A month that cannot be read is passed over and does not fail the import.
    if (!month || !monthly.MonthlySubCategoryBudgets) continue;
    for (const Ynab4MonthlySubCategoryBudget& entry : *monthly.MonthlySubCategoryBudgets) {
      // Only zero is left out; a negative budgeted amount still becomes an allocation, which takes
      // money back from the category.
      if (entry.Budgeted.IsZero() || !entry.CategoryId) continue;
      const CategoryNames* names = categories.Find(*entry.CategoryId);
      if (!names || IsInternalGroup(names->Master)) continue;
      // The names go in uncleaned because MakeAllocation cleans them, both as parts of the account
      // path and, joined by ":", as the memo.
      records.push_back(ynab::MakeAllocation(*month, names->Master, names->Sub, entry.Budgeted,
                                             commodity, names->Master + u':' + names->Sub));
    }
  }
  return records;
}

// Parses the budget file and converts it; any failure becomes "Failed to import: ...".
Result<YnabImportResult> ParseAndConvert(const QByteArray& utf8, const QString& commodity) {
  try {
    std::optional<Ynab4Budget> budget;
    try {
      budget = Ynab4JsonContext::ReadBudget(utf8);
    } catch (const TextFormatError& error) {
      // Thrown from inside the inner handler, this reaches the outer one, so the final text reads
      // "Failed to import: Budget.yfull: ..." and names the file only for faults of reading, not
      // of conversion.
      throw TextFormatError(QStringLiteral("Budget.yfull: ") + error.Message());
    }
    if (!budget) return Fail(QStringLiteral("Failed to parse Budget.yfull"));
    return Ynab4Importer::ConvertBudget(*budget, commodity);
  } catch (const std::exception& error) {
    return Fail(QStringLiteral("Failed to import: ") + ExceptionMessage(error));
  }
}

// Reads one of the budget's small JSON files; a fault becomes the import's failure, naming the
// file.
template <class T>
std::optional<T> ReadJson(std::optional<T> (*read)(QByteArrayView), const QString& text,
                          const QString& file, QString& failure) {
  // An empty result has two meanings: with `failure` set the text was faulty, with `failure` still
  // empty the reader gave no object. Callers pass an empty `failure` and test it before they look
  // at the result.
  try {
    return read(text.toUtf8());
  } catch (const std::exception& error) {
    failure = QStringLiteral("Failed to import: ") + file + QStringLiteral(": ") +
              ExceptionMessage(error);
    return std::nullopt;
  }
}

// The transfer parts of splits. A split posts its transfer parts to their accounts itself, so
// the linked transaction in the other account must not be imported a second time, whichever way
// the money went. The link is the parts' and transactions' transfer ids; a part without one is
// paired with an unlinked transfer of the same accounts, date and opposite amount.
class SplitTransfers {
 public:
  SplitTransfers(const std::vector<const Ynab4Transaction*>& live,
                 const QHash<QString, const Ynab4Payee*>& payees) {
    // Filled completely before the parts are examined, because a part may link to a transaction
    // that comes later in the list.
    QHash<QString, const Ynab4Transaction*> by_id;
    for (const Ynab4Transaction* transaction : live) {
      if (transaction->EntityId) by_id.insert(*transaction->EntityId, transaction);
    }
    for (const Ynab4Transaction* transaction : live) {
      if (transaction->CategoryId != kSplit || !transaction->SubTransactions) continue;
      for (const Ynab4SubTransaction& part : *transaction->SubTransactions) {
        std::optional<QString> target = TargetOf(part, payees, by_id);
        if (!target) continue;
        // Keyed by the part's address, so Target must be asked with the very same object in the
        // budget, not with a copy.
        targets_.insert(&part, *target);
        bool linked = false;
        if (HasText(part.TransferTransactionId)) {
          // The link may be recorded on either side: covered_ holds the transaction ids that parts
          // point to, parts_ the part ids that transactions may point back to.
          covered_.insert(*part.TransferTransactionId);
          linked = true;
        }
        if (HasText(part.EntityId)) {
          parts_.insert(*part.EntityId);
          linked = true;
        }
        if (!linked && transaction->AccountId && transaction->Date) {
          // Written as the other account would see it. A part of -30 in account A that goes to B
          // gives the key B, A, date, 30; the transaction in B, +30 with a transfer payee naming
          // A, builds the same key in TakeCovered.
          unlinked_.append(Key(*target, *transaction->AccountId, *transaction->Date, -part.Amount));
        }
      }
    }
  }

  // The account id a split part moves money to, or none for a part that is no transfer.
  std::optional<QString> Target(const Ynab4SubTransaction& part) const {
    const auto it = targets_.constFind(&part);
    if (it == targets_.constEnd()) return std::nullopt;
    return *it;
  }

  // Whether a transfer transaction is the other side of a split part (each unlinked part covers
  // one transaction).
  bool TakeCovered(const Ynab4Transaction& transaction) {
    if (transaction.EntityId && covered_.contains(*transaction.EntityId)) return true;
    if (transaction.TransferTransactionId && parts_.contains(*transaction.TransferTransactionId)) {
      return true;
    }
    // A transaction with a transfer id of its own that matched nothing above is not paired by its
    // amount and date, since its partner is a different one.
    if (HasText(transaction.TransferTransactionId) || !transaction.AccountId || !transaction.Date ||
        !transaction.PayeeId) {
      return false;
    }
    // Cutting off the prefix by length relies on the caller having checked that the payee id
    // starts with it.
    const QString key = Key(*transaction.AccountId, transaction.PayeeId->mid(kTransferPayee.size()),
                            *transaction.Date, transaction.Amount);
    // Removes a single entry, so two equal transfers on one day need two equal parts to be
    // covered. This changes the object: ask once for each transaction.
    return unlinked_.removeOne(key);
  }

 private:
  static QString Key(const QString& account, const QString& other, const QString& date,
                     const Decimal& amount) {
    // The line feeds keep neighbouring fields from running together. The amount is normalized
    // before it becomes text, and both sides must build their keys here to compare equal.
    return account + u'\n' + other + u'\n' + date + u'\n' + amount.Normalize().ToString();
  }

  static std::optional<QString> TargetOf(const Ynab4SubTransaction& part,
                                         const QHash<QString, const Ynab4Payee*>& payees,
                                         const QHash<QString, const Ynab4Transaction*>& by_id) {
    // The sources are tried from the most direct to the least: the part's own target account, its
    // transfer payee, then the account of the linked transaction.
    if (HasText(part.TargetAccountId)) return part.TargetAccountId;
    if (part.PayeeId && part.PayeeId->startsWith(kTransferPayee)) {
      const auto payee = payees.constFind(*part.PayeeId);
      if (payee != payees.constEnd() && HasText((*payee)->TargetAccountId)) {
        return (*payee)->TargetAccountId;
      }
      // The payee is deleted or has no target, but its id still carries one: "Payee/Transfer:a7"
      // gives "a7". The account itself may be gone, which ConvertBudget settles with the
      // adjustment account.
      return part.PayeeId->mid(kTransferPayee.size());
    }
    if (HasText(part.TransferTransactionId)) {
      const auto linked = by_id.constFind(*part.TransferTransactionId);
      if (linked != by_id.constEnd() && HasText((*linked)->AccountId)) return (*linked)->AccountId;
    }
    return std::nullopt;
  }

  QHash<const Ynab4SubTransaction*, QString> targets_;
  QSet<QString> covered_;
  QSet<QString> parts_;
  QStringList unlinked_;
};

}  // namespace

Ynab4Importer::Ynab4Importer(std::shared_ptr<IFileSystem> files,
                             std::shared_ptr<const ICurrencyFormatter> formatter)
    : files_(std::move(files)), formatter_(std::move(formatter)) {}

// The arguments are taken by value because the coroutine goes on using them after it has been
// suspended, when the caller's own objects may no longer exist.
QCoro::Task<Result<YnabImportResult>> Ynab4Importer::ImportFromFolderAsync(
    QString folder_path, CancellationToken cancel) {
  const QString meta_path = Join(folder_path, QStringLiteral("Budget.ymeta"));
  const Result<bool> meta_exists = co_await files_->FileExistsAsync(meta_path, cancel);
  if (!meta_exists.IsOk() || !meta_exists.Value()) {
    co_return Fail(QStringLiteral("Budget.ymeta not found in the selected folder"));
  }
  const Result<QString> meta_text = co_await files_->ReadAllTextAsync(meta_path, cancel);
  if (!meta_text.IsOk()) {
    co_return Fail(QStringLiteral("Failed to read Budget.ymeta: ") + meta_text.Error().Message);
  }
  QString failure;
  const std::optional<Ynab4Meta> meta = ReadJson(&Ynab4JsonContext::ReadMeta, meta_text.Value(),
                                                 QStringLiteral("Budget.ymeta"), failure);
  // Tested before `meta`, so that a syntax fault is reported with its own message and not as a
  // missing folder name.
  if (!failure.isEmpty()) co_return Fail(failure);
  if (!meta || !HasText(meta->RelativeDataFolderName) ||
      !IsPlainName(*meta->RelativeDataFolderName)) {
    co_return Fail(QStringLiteral("Budget.ymeta does not contain a valid data folder name"));
  }

  const QString data_folder = Join(folder_path, *meta->RelativeDataFolderName);
  const Result<QStringList> listed = co_await files_->ListFilesAsync(
      Join(data_folder, QStringLiteral("devices")), QStringLiteral("*.ydevice"), cancel);
  if (!listed.IsOk() || listed.Value().isEmpty()) {
    co_return Fail(QStringLiteral("devices folder not found in data directory"));
  }

  std::optional<Ynab4Device> chosen;
  // Below the score of a device without any knowledge entries, which is 0, so that such a device
  // can still be chosen when there is no better one.
  std::int64_t best = -1;
  for (const QString& path : listed.Value()) {
    // Accepts either slash. If the path has neither, both searches give -1 and the whole path is
    // taken from position 0.
    const QString own_name =
        path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
    // macOS leaves such companion files on foreign file systems. They match the pattern but hold
    // no JSON, and without this test the first one would end the import as a faulty device file.
    if (own_name.startsWith(QStringLiteral("._"))) continue;
    const Result<QString> text = co_await files_->ReadAllTextAsync(path, cancel);
    // A device file that cannot be read is passed over, whereas one that is read but malformed
    // ends the import below.
    if (!text.IsOk()) continue;
    std::optional<Ynab4Device> device =
        ReadJson(&Ynab4JsonContext::ReadDevice, text.Value(), own_name, failure);
    if (!failure.isEmpty()) co_return Fail(failure);
    // The GUID names a folder inside the data folder; one that would lead elsewhere is no usable
    // device.
    if (!device || !device->HasFullKnowledge || !device->DeviceGUID ||
        (!device->DeviceGUID->isEmpty() && !IsPlainName(*device->DeviceGUID))) {
      continue;
    }
    const std::int64_t score = ComputeKnowledgeScore(device->Knowledge);
    // Strictly greater, so among devices with equal scores the first listed is kept.
    if (score > best) {
      best = score;
      chosen = std::move(device);
    }
  }
  if (!chosen) co_return Fail(QStringLiteral("No device with full knowledge found"));

  // An empty GUID adds no folder level, and the budget file is then looked for directly in the
  // data folder.
  const QString full_path =
      Join(Join(data_folder, *chosen->DeviceGUID), QStringLiteral("Budget.yfull"));
  const Result<bool> full_exists = co_await files_->FileExistsAsync(full_path, cancel);
  if (!full_exists.IsOk() || !full_exists.Value()) {
    co_return Fail(QStringLiteral("Budget.yfull not found at ") + full_path);
  }
  const Result<QString> full_text = co_await files_->ReadAllTextAsync(full_path, cancel);
  if (!full_text.IsOk()) {
    co_return Fail(QStringLiteral("Failed to read Budget.yfull: ") + full_text.Error().Message);
  }
  // The work is a named object and the result a local: g++ 12 destroys temporaries of a
  // co_await expression twice.
  std::function<Result<YnabImportResult>()> work = [utf8 = full_text.Value().toUtf8(),
                                                    commodity = formatter_->Config().Symbol] {
    return ParseAndConvert(utf8, commodity);
  };
  // The work owns its copies of the text and the currency symbol, so it uses nothing of this
  // importer while it runs on the pool.
  Result<YnabImportResult> result = co_await RunOnPoolAsync(std::move(work));
  co_return result;
}

// Adds up the numbers after the last hyphen of each entry, so a device that has seen more changes
// scores higher: "A-12,B-30" gives 42. Entries without a hyphen or a readable number add nothing.
std::int64_t Ynab4Importer::ComputeKnowledgeScore(const std::optional<QString>& knowledge) {
  if (!HasText(knowledge)) return 0;
  std::int64_t score = 0;
  for (const QStringView piece : QStringView(*knowledge).split(u',')) {
    const qsizetype hyphen = piece.lastIndexOf(u'-');
    if (hyphen < 0) continue;
    bool ok = false;
    const qlonglong number = piece.sliced(hyphen + 1).trimmed().toLongLong(&ok);
    if (!ok) continue;
    // A damaged file must not wrap the score around.
    if (__builtin_add_overflow(score, static_cast<std::int64_t>(number), &score)) {
      // The built-in has already stored the wrapped sum in `score`, so it is replaced by the limit
      // on the side of the overflow.
      score = number > 0 ? std::numeric_limits<std::int64_t>::max()
                         : std::numeric_limits<std::int64_t>::min();
    }
  }
  return score;
}

// Being off budget is decided first, so a credit card kept off budget goes under "Tracking:". The
// card test by name sees the name as read, not the cleaned one. Postings and the account list must
// both take their paths from here, or they would not agree.
QString Ynab4Importer::BuildYnab4AccountPath(const Ynab4Account& account) {
  const QString name = account.AccountName.value_or(QStringLiteral("Unknown"));
  const QString clean = ynab::SanitizeAccountName(name);
  if (!account.OnBudget) return QStringLiteral("Tracking:") + clean;
  if (account.AccountType == u"CreditCard" || JournalWriter::IsCreditCardAccount(name)) {
    return QStringLiteral("Liabilities:CreditCard:") + clean;
  }
  return QStringLiteral("Assets:") + clean;
}

// Duplicate ids of live accounts or payees end the conversion with an exception, while a single
// transaction that cannot be placed is passed over.
YnabImportResult Ynab4Importer::ConvertBudget(const Ynab4Budget& budget, const QString& commodity) {
  const QHash<QString, const Ynab4Account*> accounts =
      LiveById(budget.Accounts, QStringLiteral("accounts"));
  const QHash<QString, const Ynab4Payee*> payees =
      LiveById(budget.Payees, QStringLiteral("payees"));
  const CategoryLookup categories(budget);

  std::vector<const Ynab4Transaction*> live;
  if (budget.Transactions) {
    live.reserve(budget.Transactions->size());
    for (const Ynab4Transaction& transaction : *budget.Transactions) {
      if (!transaction.IsTombstone && transaction.Date) live.push_back(&transaction);
    }
  }
  // Comparing text is enough because "yyyy-MM-dd" sorts like the calendar: "2024-02-09" comes
  // before "2024-02-10". The stable sort keeps the file's order within a day.
  std::stable_sort(live.begin(), live.end(), [](const auto* a, const auto* b) {
    return QString::compare(*a->Date, *b->Date, Qt::CaseSensitive) < 0;
  });

  // Needs the whole list before the loop starts, since the other side of a split's transfer may
  // come earlier than the split.
  SplitTransfers split_transfers(live, payees);
  OrderedSet account_set;
  OrderedSet category_set;
  std::vector<Record> records;
  records.reserve(live.size());
  for (const Ynab4Transaction* transaction : live) {
    const std::optional<QDate> date = PricingJsonContext::ParseExactDate(*transaction->Date);
    if (!date || !transaction->AccountId) continue;
    const auto account = accounts.constFind(*transaction->AccountId);
    if (account == accounts.constEnd()) continue;
    const QString own = BuildYnab4AccountPath(**account);
    // Listed before the transfer tests below, so an account whose transactions are all skipped
    // there still appears in the result.
    account_set.Add(own);

    const Decimal amount = transaction->Amount;
    std::vector<Posting> postings;
    QString payee;
    if (transaction->PayeeId && transaction->PayeeId->startsWith(kTransferPayee)) {
      // Comes before the sign test because a split can also receive money. If a split in A holds a
      // part of +30 from B, the transaction in B is -30; it would pass the next test and be posted
      // twice.
      if (split_transfers.TakeCovered(*transaction)) continue;  // posted by the split
      // Of the pair -50 and +50 only the first makes a record. A transfer of zero has no outflow
      // side and makes none.
      if (amount >= Decimal::Zero) continue;  // imported once, from the outflow side
      const auto found = payees.constFind(*transaction->PayeeId);
      const Ynab4Payee* transfer = found == payees.constEnd() ? nullptr : *found;
      // Stays the counter account when the payee or its target account is deleted or absent, so
      // the record balances and the outflow is not lost.
      QString counter = ynab::Adjustment();
      if (transfer && transfer->TargetAccountId) {
        const auto target = accounts.constFind(*transfer->TargetAccountId);
        if (target != accounts.constEnd()) {
          counter = BuildYnab4AccountPath(**target);
          account_set.Add(counter);
        }
      }
      postings = {ynab::RealPosting(own, amount, commodity),
                  ynab::RealPosting(counter, -amount, commodity)};
      payee = transfer && transfer->Name ? ynab::SanitizeDescription(*transfer->Name)
                                         : QStringLiteral("Transfer");
    } else if (transaction->CategoryId == kSplit && transaction->SubTransactions &&
               !transaction->SubTransactions->empty()) {
      // The own account takes the whole amount and each part is posted with its sign turned: -100
      // split into -60 for food and -40 to savings gives -100, +60 and +40. The postings balance
      // when the parts add up to the whole.
      postings.push_back(ynab::RealPosting(own, amount, commodity));
      for (const Ynab4SubTransaction& part : *transaction->SubTransactions) {
        if (const std::optional<QString> target = split_transfers.Target(part)) {
          const auto account_of = accounts.constFind(*target);
          QString counter = ynab::Adjustment();  // a transfer to a deleted account
          if (account_of != accounts.constEnd()) {
            counter = BuildYnab4AccountPath(**account_of);
            account_set.Add(counter);
          }
          postings.push_back(ynab::RealPosting(counter, -part.Amount, commodity));
          continue;
        }
        const std::optional<QString> category =
            ResolveCategoryAccount(part.CategoryId, categories, accounts);
        // Only resolved categories are listed; the adjustment account used in their place is not.
        if (category) category_set.Add(*category);
        postings.push_back(
            ynab::RealPosting(category.value_or(ynab::Adjustment()), -part.Amount, commodity));
      }
      payee = ResolvePayeeName(transaction->PayeeId, payees);
    } else {
      // Also reached by a split without parts. Income follows the same rule of signs: +2000 on the
      // own account puts -2000 on "Income:Ready to Assign".
      const std::optional<QString> category =
          ResolveCategoryAccount(transaction->CategoryId, categories, accounts);
      if (category) category_set.Add(*category);
      postings = {ynab::RealPosting(own, amount, commodity),
                  ynab::RealPosting(category.value_or(ynab::Adjustment()), -amount, commodity)};
      payee = ResolvePayeeName(transaction->PayeeId, payees);
    }
    // A memo of white space alone counts as none.
    const QString memo = transaction->Memo && !transaction->Memo->trimmed().isEmpty()
                             ? ynab::SanitizeDescription(*transaction->Memo)
                             : QString();
    records.push_back(
        ynab::MakeRecord(*date, ynab::StatusFromYnab(transaction->Cleared.value_or(QString())),
                         payee, memo, std::move(postings)));
  }

  // Appended as a block in the file's order of months, so the records as a whole are not sorted by
  // date.
  std::vector<Record> allocations = ConvertBudgetAllocations(budget, categories, commodity);
  records.insert(records.end(), std::make_move_iterator(allocations.begin()),
                 std::make_move_iterator(allocations.end()));

  // Lists the envelope account of every live category outside the internal groups, including those
  // that never had money assigned. The names are cleaned just as MakeAllocation cleans them, so
  // both give the same path.
  for (const auto& [id, names] : categories.Entries()) {
    if (IsInternalGroup(names.Master)) continue;
    category_set.Add(QStringLiteral("Budget:") + ynab::SanitizeAccountName(names.Master) + u':' +
                     ynab::SanitizeAccountName(names.Sub));
  }
  return YnabImportResult(std::move(records), account_set.Take(), category_set.Take());
}

}  // namespace quintavel
