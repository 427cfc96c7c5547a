/*
 * Fetches budgets from the YNAB web API and turns one budget into records, account paths and
 * category paths. FetchAsync does each GET and maps transport, status and parse failures to an
 * Error; the public fetch methods add their checks for absent lists. FetchBudgetDataAsync loads
 * four collections together, then the detail of each live month, and only then converts. The
 * conversion first builds lookups by id, which BuildRecord uses to choose the account on each
 * side. Conversion helpers report unreadable dates by throwing, and the fetch method turns that
 * into an Error.
 */
#include "Infrastructure/Import/YnabApi/YnabApiService.h"

#include <QSet>
#include <utility>

#include "Application/Contracts/Roles/YnabImportResults.h"
#include "Common/Error.h"
#include "Common/ErrorCode.h"
#include "Common/Exceptions.h"
#include "Domain/Entities/Record.h"
#include "Infrastructure/Import/JournalWriter.h"
#include "Infrastructure/Import/SimpleFin/SimpleFinService.h"
#include "Infrastructure/Import/Ynab/YnabText.h"
#include "Infrastructure/Import/YnabApi/YnabApiJsonContext.h"
#include "Infrastructure/Pricing/PricingJsonContext.h"

namespace quintavel {

namespace {

Error ApiError(QString message) { return Error{ErrorCode::YnabApi, std::move(message)}; }

// Failures of the transfer itself pass through as "Network error: "; a cancellation stays one.
Error TransportError(const Error& error) {
  // Keeps the Cancelled code, so a caller can still tell a stopped import from a failed one.
  if (error.Code == ErrorCode::Cancelled) return error;
  return ApiError(QStringLiteral("Network error: ") + error.Message);
}

// One GET of `address`, read as T.
template <class T>
QCoro::Task<Result<T>> FetchAsync(std::shared_ptr<IHttpClient> client, QByteArray authorization,
                                  QString address, CancellationToken cancel) {
  // The parameters are taken by value because a coroutine keeps its own copies in its frame;
  // references could dangle once the caller moves on while the request is pending.
  HttpRequest request;
  // The address already holds percent escapes, so it is parsed as encoded text. Strict mode gives
  // an invalid URL for a malformed address instead of repairing it.
  request.Url = QUrl::fromEncoded(address.toUtf8(), QUrl::StrictMode);
  request.Headers.append({"Authorization", authorization});
  const Result<HttpResponse> answer = co_await client->SendAsync(std::move(request), cancel);
  if (!answer.IsOk()) co_return TransportError(answer.Error());
  const HttpResponse& response = answer.Value();
  // 401 and 429 are tested before the general status check so that they keep their own messages
  // instead of becoming a "Network error: ".
  if (response.StatusCode == 401) {
    co_return ApiError(QStringLiteral("Invalid or expired Personal Access Token"));
  }
  if (response.StatusCode == 429) {
    co_return ApiError(
        QStringLiteral("YNAB API rate limit exceeded. Please wait a few minutes and try again."));
  }
  if (!response.IsSuccess()) {
    co_return ApiError(QStringLiteral("Network error: ") +
                       SimpleFinService::StatusMessage(response.StatusCode));
  }
  // No co_return inside try or catch: g++ 12 mishandles a coroutine's locals there.
  std::optional<T> parsed;
  // Carries the fault text out of the catch block. Should that text be empty, parsed is still
  // without a value and the check after it returns an error anyway.
  QString unreadable;
  try {
    parsed = YnabApiJsonContext::Read<T>(response.Body);
  } catch (const TextFormatError& error) {
    unreadable = error.Message();
  }
  if (!unreadable.isEmpty()) {
    co_return ApiError(QStringLiteral("Failed to read the response from ") + address +
                       QStringLiteral(": ") + unreadable);
  }
  // Reached when the body is the literal null. FetchBudgetsAsync recognises this case by the start
  // of the message, so the wording here and there must change together.
  if (!parsed) co_return ApiError(QStringLiteral("Failed to parse response from ") + address);
  co_return std::move(*parsed);
}

// Encodes "/" as well, so "a/b" becomes "a%2Fb" and an id stays a single step of the path.
QString Segment(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

QByteArray Bearer(const QString& token) { return "Bearer " + token.toUtf8(); }

// Names the groups that stand for unassigned money rather than spending. Transactions in them are
// booked against ynab::ReadyToAssign(), and they get neither allocations nor category paths. The
// match is exact, including case.
bool IsReadyToAssignGroup(const QString& group) {
  return group == u"Inflow" || group == u"Internal Master Category";
}

// Converts to Decimal before dividing: -12340 gives -12.34, where integer division would give -12.
Decimal FromMilliunits(std::int64_t milliunits) { return Decimal(milliunits) / Decimal(1000); }

// Throws for a missing date as well as an unreadable one, so a single bad date stops the whole
// conversion instead of dropping an entry unnoticed.
QDate ReadDate(const std::optional<QString>& text, QStringView what) {
  const std::optional<QDate> date =
      text ? PricingJsonContext::ParseExactDate(*text) : std::optional<QDate>();
  if (!date) {
    throw TextFormatError(
        QStringLiteral("The %1 date \"%2\" cannot be read").arg(what, text.value_or(QString())));
  }
  return *date;
}

// A known id gives the same path as BuildAccountList, so records and the account list agree. An id
// absent from the lookup, as for a closed account, falls back to "Assets:" and the name sent with
// the transaction.
QString ResolveAccountPath(const std::optional<QString>& id, const std::optional<QString>& name,
                           const YnabApiService::AccountLookup& accounts) {
  if (id) {
    const auto it = accounts.constFind(*id);
    if (it != accounts.constEnd()) {
      return JournalWriter::BuildAccountPath(it->Name, ynab::SanitizeAccountName(it->Name),
                                             it->OnBudget);
    }
  }
  return QStringLiteral("Assets:") + ynab::SanitizeAccountName(name.value_or(QString()));
}

// Any other text, and no value at all, counts as Uncleared.
ClearedStatus StatusOf(const std::optional<QString>& cleared) {
  if (cleared == QStringLiteral("cleared")) return ClearedStatus::Cleared;
  if (cleared == QStringLiteral("reconciled")) return ClearedStatus::Pending;
  return ClearedStatus::Uncleared;
}

// The piece of a transaction that becomes one record: the whole of it, or one part of a split. It
// is filled by position, and four neighbouring fields share a type, so reordering them would still
// compile and silently mix up values.
struct Part {
  std::int64_t Amount = 0;
  std::optional<QString> CategoryId;
  std::optional<QString> CategoryName;
  std::optional<QString> TransferAccountId;
  std::optional<QString> Memo;
  QString ImportTag;
};

// Builds a record of two postings that cancel out. For a purchase of -12340 milliunits, the
// transaction's own account gets -12.34 and the counter account 12.34.
Record BuildRecord(const YnabTransactionDto& transaction, const QDate& date, const Part& part,
                   const YnabApiService::CategoryLookup& categories,
                   const YnabApiService::AccountLookup& accounts, const QString& commodity) {
  const Decimal amount = FromMilliunits(part.Amount);
  const QString own = ResolveAccountPath(transaction.AccountId, transaction.AccountName, accounts);

  // Stands when no case below finds a better account, so that the record still has a second side.
  QString counter = ynab::Adjustment();
  const auto own_account =
      transaction.AccountId ? accounts.constFind(*transaction.AccountId) : accounts.constEnd();
  const auto category =
      part.CategoryId ? categories.constFind(*part.CategoryId) : categories.constEnd();
  // The order of these cases matters. A transfer is settled here even if its target is not in the
  // lookup: the counter then stays ynab::Adjustment() and no category is tried. A starting balance
  // is tested before the category, but only for a known off-budget account; an on-budget one goes
  // on to its category.
  if (part.TransferAccountId) {
    const auto target = accounts.constFind(*part.TransferAccountId);
    if (target != accounts.constEnd()) {
      counter = JournalWriter::BuildAccountPath(
          target->Name, ynab::SanitizeAccountName(target->Name), target->OnBudget);
    }
  } else if (transaction.PayeeName == QStringLiteral("Starting Balance") &&
             own_account != accounts.constEnd() && !own_account->OnBudget) {
    counter = QStringLiteral("Equity:Opening Balances");
  } else if (category != categories.constEnd()) {
    counter = IsReadyToAssignGroup(category->Group)
                  ? ynab::ReadyToAssign()
                  : QStringLiteral("Expenses:") + ynab::SanitizeAccountName(category->Group) +
                        u':' + ynab::SanitizeAccountName(category->Name);
  } else if (part.CategoryName && !part.CategoryName->isEmpty()) {
    // The category id was absent or unknown, so there is no group to name and the path has one
    // level less, such as "Expenses:Rent".
    counter = QStringLiteral("Expenses:") + ynab::SanitizeAccountName(*part.CategoryName);
  }

  // Only the posting of the transaction's own account carries the import tag.
  Posting first = ynab::RealPosting(own, amount, commodity);
  first.SetImportTag(part.ImportTag);
  return ynab::MakeRecord(date, StatusOf(transaction.Cleared),
                          ynab::SanitizeDescription(transaction.PayeeName.value_or(QString())),
                          ynab::SanitizeDescription(part.Memo.value_or(QString())),
                          {std::move(first), ynab::RealPosting(counter, -amount, commodity)});
}

// Lets callers loop over an absent list as an empty one without copying. The result refers to the
// argument or to the static empty list, so the argument must outlive it; do not pass a temporary.
template <class T>
const std::vector<T>& Items(const std::optional<std::vector<T>>& list) {
  static const std::vector<T> kNone;
  return list ? *list : kNone;
}

}  // namespace

YnabApiService::YnabApiService(std::shared_ptr<IHttpClientFactory> http,
                               std::shared_ptr<const ICurrencyFormatter> formatter,
                               QUrl base_address)
    : http_(std::move(http)),
      formatter_(std::move(formatter)),
      base_address_(std::move(base_address)) {}

QString YnabApiService::BudgetsAddress() const {
  // Trims every trailing slash so that the join adds exactly one: a base path of "/v1//" gives
  // "/v1/budgets".
  QString base = base_address_.toString(QUrl::FullyEncoded);
  while (base.endsWith(u'/')) base.chop(1);
  return base + QStringLiteral("/budgets");
}

QCoro::Task<Result<std::vector<YnabApiBudget>>> YnabApiService::FetchBudgetsAsync(
    QString access_token, CancellationToken cancel) {
  const std::shared_ptr<IHttpClient> client = http_->CreateClient();
  const QByteArray authorization = Bearer(access_token);
  const QString address = BudgetsAddress();
  const Result<YnabBudgetsResponse> answer =
      co_await FetchAsync<YnabBudgetsResponse>(client, authorization, address, cancel);
  // Every other failure, such as a rejected token or a cancellation, is passed on unchanged.
  if (!answer.IsOk()) {
    // A body of null is no budget list either.
    if (answer.Error().Message.startsWith(QStringLiteral("Failed to parse response from "))) {
      co_return ApiError(QStringLiteral("Failed to parse budgets response"));
    }
    co_return answer.Error();
  }
  const YnabBudgetsResponse& response = answer.Value();
  // Only an absent list is an error; an empty one succeeds with no budgets.
  if (!response.Data || !response.Data->Budgets) {
    co_return ApiError(QStringLiteral("Failed to parse budgets response"));
  }
  std::vector<YnabApiBudget> budgets;
  for (const YnabBudgetDto& budget : *response.Data->Budgets) {
    if (budget.Deleted) continue;
    budgets.push_back(
        YnabApiBudget{budget.Id.value_or(QString()), budget.Name.value_or(QString())});
  }
  co_return budgets;
}

QCoro::Task<Result<YnabImportResult>> YnabApiService::FetchBudgetDataAsync(
    QString access_token, QString budget_id, CancellationToken cancel) {
  const std::shared_ptr<IHttpClient> client = http_->CreateClient();
  const QByteArray authorization = Bearer(access_token);
  const QString budget = BudgetsAddress() + u'/' + Segment(budget_id);

  // The four collections are in flight together; their results are looked at in this order.
  // (Arguments are named objects: g++ 12 destroys temporaries around a suspension twice.)
  const QString accounts_address = budget + QStringLiteral("/accounts");
  const QString transactions_address = budget + QStringLiteral("/transactions");
  const QString categories_address = budget + QStringLiteral("/categories");
  const QString months_address = budget + QStringLiteral("/months");
  QCoro::Task<Result<YnabAccountsResponse>> accounts_task =
      FetchAsync<YnabAccountsResponse>(client, authorization, accounts_address, cancel);
  QCoro::Task<Result<YnabTransactionsResponse>> transactions_task =
      FetchAsync<YnabTransactionsResponse>(client, authorization, transactions_address, cancel);
  QCoro::Task<Result<YnabCategoriesResponse>> categories_task =
      FetchAsync<YnabCategoriesResponse>(client, authorization, categories_address, cancel);
  QCoro::Task<Result<YnabMonthsResponse>> months_task =
      FetchAsync<YnabMonthsResponse>(client, authorization, months_address, cancel);
  // All four are awaited before any is checked, so a failure in one does not end this method while
  // the others still run. If several fail, the error reported follows this fixed order and not the
  // timing.
  const Result<YnabAccountsResponse> accounts = co_await std::move(accounts_task);
  const Result<YnabTransactionsResponse> transactions = co_await std::move(transactions_task);
  const Result<YnabCategoriesResponse> categories = co_await std::move(categories_task);
  const Result<YnabMonthsResponse> months = co_await std::move(months_task);
  if (!accounts.IsOk()) co_return accounts.Error();
  if (!transactions.IsOk()) co_return transactions.Error();
  if (!categories.IsOk()) co_return categories.Error();
  if (!months.IsOk()) co_return months.Error();

  // The conversion needs every list; a body without one is not a budget.
  const auto missing = [&](QStringView what) {
    return ApiError(QStringLiteral("Failed to parse response from ") + budget + u'/' +
                    what.toString());
  };
  if (!accounts.Value().Data || !accounts.Value().Data->Accounts) co_return missing(u"accounts");
  if (!transactions.Value().Data || !transactions.Value().Data->Transactions) {
    co_return missing(u"transactions");
  }
  if (!categories.Value().Data || !categories.Value().Data->CategoryGroups) {
    co_return missing(u"categories");
  }
  if (!months.Value().Data || !months.Value().Data->Months) co_return missing(u"months");

  std::vector<YnabMonthDto> details;
  // The month list holds no assigned amounts, so each live month costs one more request, sent one
  // after another: twelve months make sixteen requests in all. The first failure ends the import.
  for (const YnabMonthSummaryDto& month : *months.Value().Data->Months) {
    if (month.Deleted) continue;
    const QString address =
        budget + QStringLiteral("/months/") + Segment(month.Month.value_or(QString()));
    const Result<YnabMonthDetailResponse> detail =
        co_await FetchAsync<YnabMonthDetailResponse>(client, authorization, address, cancel);
    if (!detail.IsOk()) co_return detail.Error();
    if (!detail.Value().Data || !detail.Value().Data->Month) {
      co_return ApiError(QStringLiteral("Failed to parse response from ") + address);
    }
    details.push_back(*detail.Value().Data->Month);
  }

  const QString commodity = formatter_->Config().Symbol;
  const std::vector<YnabAccountDto>& account_list = *accounts.Value().Data->Accounts;
  const std::vector<YnabCategoryGroupDto>& groups = *categories.Value().Data->CategoryGroups;
  std::vector<Record> records;
  QString unreadable;
  // The helpers throw on an unreadable date. Catching here gives the caller an error and no partly
  // converted budget.
  try {
    records =
        ConvertTransactions(*transactions.Value().Data->Transactions, BuildCategoryLookup(groups),
                            BuildAccountLookup(account_list), commodity);
    std::vector<Record> allocations = ConvertBudgetAllocations(details, groups, commodity);
    // Allocations follow all transaction records, so the combined list is not in date order.
    records.insert(records.end(), std::make_move_iterator(allocations.begin()),
                   std::make_move_iterator(allocations.end()));
  } catch (const std::exception& error) {
    unreadable = ExceptionMessage(error);
  }
  if (!unreadable.isEmpty()) {
    co_return ApiError(QStringLiteral("Failed to convert the budget: ") + unreadable);
  }
  co_return YnabImportResult(std::move(records), BuildAccountList(account_list),
                             BuildCategoryList(groups));
}

// Closed and deleted accounts are left out, which decides what BuildRecord does with them: a
// transfer to one is booked against ynab::Adjustment(). If an id repeats, the last account wins.
YnabApiService::AccountLookup YnabApiService::BuildAccountLookup(
    const std::vector<YnabAccountDto>& accounts) {
  AccountLookup lookup;
  for (const YnabAccountDto& account : accounts) {
    if (account.Deleted || account.Closed || !account.Id) continue;
    lookup.insert(*account.Id, AccountInfo{account.Name.value_or(QString()), account.OnBudget});
  }
  return lookup;
}

// Keeps hidden and deleted categories, unlike BuildCategoryList, because transactions may still
// refer to them and need their group and name.
YnabApiService::CategoryLookup YnabApiService::BuildCategoryLookup(
    const std::vector<YnabCategoryGroupDto>& groups) {
  CategoryLookup lookup;
  for (const YnabCategoryGroupDto& group : groups) {
    for (const YnabCategoryDto& category : Items(group.Categories)) {
      if (!category.Id) continue;
      lookup.insert(*category.Id, CategoryInfo{group.Name.value_or(QString()),
                                               category.Name.value_or(QString())});
    }
  }
  return lookup;
}

// Gives one record per part of a split, each tagged with the part's own id, whereas Ynab4Importer
// makes one record with several postings.
std::vector<Record> YnabApiService::ConvertTransactions(
    const std::vector<YnabTransactionDto>& transactions, const CategoryLookup& categories,
    const AccountLookup& accounts, const QString& commodity) {
  std::vector<Record> records;
  records.reserve(transactions.size());
  const QString tag = QStringLiteral("ynab:");
  for (const YnabTransactionDto& transaction : transactions) {
    if (transaction.Deleted) continue;
    if (transaction.Subtransactions && !transaction.Subtransactions->empty()) {
      const QDate date = ReadDate(transaction.Date, u"transaction");
      for (const YnabSubTransactionDto& sub : *transaction.Subtransactions) {
        // A transfer part of 50000 is skipped because the other account shows it as -50000. A
        // transfer of 0 is skipped on both sides and gives no record.
        if (sub.Deleted || (sub.TransferAccountId && sub.Amount >= 0)) continue;
        records.push_back(
            BuildRecord(transaction, date,
                        Part{sub.Amount, sub.CategoryId, sub.CategoryName, sub.TransferAccountId,
                             sub.Memo, tag + sub.Id.value_or(QString())},
                        categories, accounts, commodity));
      }
      // Without this the transaction's total would be booked on top of its parts. A split whose
      // parts are all skipped therefore gives no record.
      continue;
    }
    // A transfer is imported once, from its outflow side.
    if (transaction.TransferAccountId && transaction.Amount >= 0) continue;
    // The date is read only after the skips above, so a deleted entry or the inflow side of a
    // transfer cannot fail the import through its date.
    records.push_back(BuildRecord(transaction, ReadDate(transaction.Date, u"transaction"),
                                  Part{transaction.Amount, transaction.CategoryId,
                                       transaction.CategoryName, transaction.TransferAccountId,
                                       transaction.Memo, tag + transaction.Id.value_or(QString())},
                                  categories, accounts, commodity));
  }
  return records;
}

// Makes one allocation per month and category with money assigned, dated by the month's own text.
// Negative amounts are kept; only 0 is skipped.
std::vector<Record> YnabApiService::ConvertBudgetAllocations(
    const std::vector<YnabMonthDto>& months, const std::vector<YnabCategoryGroupDto>& groups,
    const QString& commodity) {
  QHash<QString, QString> group_names;
  // Hidden and deleted groups are included, so a visible category in such a group still gets its
  // allocation.
  for (const YnabCategoryGroupDto& group : groups) {
    if (group.Id) group_names.insert(*group.Id, group.Name.value_or(QString()));
  }
  std::vector<Record> records;
  for (const YnabMonthDto& month : months) {
    const QDate date = ReadDate(month.Month, u"month");
    for (const YnabMonthCategoryDto& category : Items(month.Categories)) {
      if (category.Deleted || category.Hidden || category.Budgeted == 0 ||
          !category.CategoryGroupId) {
        continue;
      }
      const auto group = group_names.constFind(*category.CategoryGroupId);
      // A category whose group id is unknown is skipped, as there is no group name to file it
      // under.
      if (group == group_names.constEnd() || IsReadyToAssignGroup(*group)) continue;
      const QString name = category.Name.value_or(QString());
      records.push_back(ynab::MakeAllocation(date, *group, name, FromMilliunits(category.Budgeted),
                                             commodity, *group + u':' + name));
    }
  }
  return records;
}

// Builds paths by the same rule as ResolveAccountPath, so both must change together. An account
// without an id is still listed here.
QStringList YnabApiService::BuildAccountList(const std::vector<YnabAccountDto>& accounts) {
  QStringList paths;
  for (const YnabAccountDto& account : accounts) {
    if (account.Deleted || account.Closed) continue;
    const QString name = account.Name.value_or(QString());
    paths.append(
        JournalWriter::BuildAccountPath(name, ynab::SanitizeAccountName(name), account.OnBudget));
  }
  return paths;
}

QStringList YnabApiService::BuildCategoryList(const std::vector<YnabCategoryGroupDto>& groups) {
  QStringList paths;
  for (const YnabCategoryGroupDto& group : groups) {
    const QString group_name = group.Name.value_or(QString());
    // Drops the whole group, including any categories in it that are not hidden themselves.
    if (group.Deleted || group.Hidden || IsReadyToAssignGroup(group_name)) continue;
    for (const YnabCategoryDto& category : Items(group.Categories)) {
      if (category.Deleted || category.Hidden) continue;
      const QString path = ynab::SanitizeAccountName(group_name) + u':' +
                           ynab::SanitizeAccountName(category.Name.value_or(QString()));
      // Each category yields a pair, one for spending and one for assigned money, such as
      // "Expenses:Bills:Rent" and "Budget:Bills:Rent".
      paths.append(QStringLiteral("Expenses:") + path);
      paths.append(QStringLiteral("Budget:") + path);
    }
  }
  return paths;
}

}  // namespace quintavel
