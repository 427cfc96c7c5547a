#include "Infrastructure/Import/JournalWriter.h"

#include <QCollator>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <exception>
#include <map>
#include <utility>

#include "Common/Error.h"
#include "Common/ErrorCode.h"
#include "Common/Exceptions.h"
#include "Domain/Entities/Record.h"
#include "Domain/JournalFileTypes.h"
#include "Domain/ValueObjects/Commodity.h"
#include "Domain/ValueObjects/CurrencyEquivalence.h"
#include "Domain/ValueObjects/HeaderText.h"
#include "Domain/ValueObjects/Money.h"
#include "Domain/ValueObjects/SymbolPosition.h"
#include "Infrastructure/Parsing/JournalSerializer.h"

namespace quintavel {

namespace {

constexpr int kAccountWidth = 50;
constexpr int kAmountWidth = 15;

const QString kFailurePrefix = QStringLiteral("Failed to write journal: ");

QString DateText(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

QString YearFileName(int year) {
  return QStringLiteral("includes/") + QString::number(year) + QStringLiteral(".journal");
}

QString StatusMark(ClearedStatus status) {
  switch (status) {
    case ClearedStatus::Cleared:
      return QStringLiteral("* ");
    case ClearedStatus::Pending:
      return QStringLiteral("! ");
    default:
      return QString();
  }
}

// A line break inside a payee or memo would end the header line and turn the rest into lines the
// journal reads differently, so each run of line breaks becomes one space.
QString OneLine(const QString& text) {
  if (!text.contains(u'\n') && !text.contains(u'\r')) return text;
  QString line;
  line.reserve(text.size());
  bool in_break = false;
  for (const QChar c : text) {
    if (c == u'\n' || c == u'\r') {
      if (!in_break) line += u' ';
      in_break = true;
    } else {
      line += c;
      in_break = false;
    }
  }
  return line;
}

// The payee and memo in a form the header reads back as (see HeaderText): a bank's or a
// budgeting service's ";" or "|" would otherwise start a comment or split the payee.
QString Description(const Record& record) {
  const bool uncleared = record.Status == ClearedStatus::Uncleared;
  const QString payee = HeaderPayeeText(OneLine(record.Payee), uncleared);
  const QString memo = OneLine(record.Memo().value_or(QString()));
  if (!payee.isEmpty() && !memo.trimmed().isEmpty()) {
    return payee + QStringLiteral(" | ") + HeaderMemoText(memo);
  }
  // A memo alone stands where the payee is read.
  return payee.isEmpty() ? HeaderPayeeText(memo, uncleared) : payee;
}

// Amounts keep every nonzero decimal beyond the second (Money's journal form), so records that
// balance in the import still balance in the file. An amount in the journal's currency (by any of
// its names: "$" or "USD") is written with the symbol passed in; one in another commodity (an
// hledger journal's "EUR" or shares "ABC") keeps it, else its value would change currency.
QString AmountText(const Money& amount, const QString& symbol) {
  const QString& own = amount.Commodity.Symbol;
  if (own.isEmpty() || own == symbol || CurrencyEquivalence::AreSame(own, symbol)) {
    return Money(amount.Amount, Commodity(symbol)).ToHledger(SymbolPosition::Before);
  }
  const bool symbol_only =
      std::none_of(own.begin(), own.end(), [](QChar c) { return c.isLetter(); });
  return amount.ToHledger(symbol_only ? SymbolPosition::Before : SymbolPosition::After);
}

void AppendRecord(QString& text, const Record& record, const QString& symbol) {
  text += DateText(record.Date);
  text += u' ';
  text += StatusMark(record.Status);
  text += Description(record);
  text += u'\n';
  for (const Posting& posting : *record.Postings) {
    text += QStringLiteral("    ");
    const QString account = posting.Account.ToString();
    if (posting.Amount) {
      text += account.leftJustified(kAccountWidth, u' ', false);
      text += u' ';
      text += AmountText(*posting.Amount, symbol).rightJustified(kAmountWidth, u' ', false);
      // A cost and a price are part of the amount: without them a lot's basis is lost.
      if (posting.Cost()) {
        const CostBasis& cost = *posting.Cost();
        text += cost.IsTotal ? QStringLiteral(" {{") : QStringLiteral(" {");
        text += AmountText(cost.Amount, symbol);
        if (cost.Acquired) text += QStringLiteral(", ") + DateText(*cost.Acquired);
        text += cost.IsTotal ? QStringLiteral("}}") : QStringLiteral("}");
      }
      if (posting.Price()) {
        text += posting.Price()->IsTotal ? QStringLiteral(" @@ ") : QStringLiteral(" @ ");
        text += AmountText(posting.Price()->Amount, symbol);
      }
    } else {
      text += account;
    }
    QString import_tag;
    if (posting.ImportTag() && !posting.ImportTag()->isEmpty()) {
      import_tag = QStringLiteral("import:") + *posting.ImportTag();
    }
    const QString comment = JournalSerializer::JoinNonEmpty(
        u", ", {OneLine(posting.Comment().value_or(QString())), import_tag});
    if (!comment.isEmpty()) text += QStringLiteral("  ; ") + comment;
    text += u'\n';
  }
}

QString YearFileText(int year, std::vector<Record> records, const QString& source,
                     const QString& today, const QString& symbol) {
  const QCollator collator;  // the user's locale's text order
  std::stable_sort(records.begin(), records.end(), [&collator](const Record& a, const Record& b) {
    if (a.Date != b.Date) return a.Date < b.Date;
    return collator.compare(a.Payee, b.Payee) < 0;
  });
  QString text = QStringLiteral("; Transactions for ") + QString::number(year) + u'\n';
  text += QStringLiteral("; Imported from ") + source + QStringLiteral(" on ") + today + u'\n';
  text += u'\n';
  for (const Record& record : records) {
    AppendRecord(text, record, symbol);
    text += u'\n';
  }
  return text;
}

enum class Source { Accounts, Categories };

struct Section {
  const char* Header;
  Source From;
  const char* Prefix;
  const char* Fixed;  // declared before the listed names; none when null
};

constexpr Section kSections[] = {
    {"; Asset accounts", Source::Accounts, "Assets:", nullptr},
    {"; Liability accounts (credit cards)", Source::Accounts, "Liabilities:", nullptr},
    {"; Income accounts", Source::Categories, "Income:", "Income:Ready to Assign"},
    {"; Expense accounts", Source::Categories, "Expenses:", "Expenses:Uncategorized"},
    {"; Budget envelope accounts (virtual)", Source::Categories, "Budget:", nullptr},
    {"; Tracking accounts (for net worth, don't affect budget)", Source::Accounts,
     "Tracking:", nullptr},
};

QString AccountsFileText(const QStringList& accounts, const QStringList& categories,
                         const QString& source, const QString& today, const QString& symbol) {
  const QCollator collator;

  QString text = QStringLiteral("; Account definitions\n");
  text +=
      QStringLiteral("; Generated from ") + source + QStringLiteral(" import on ") + today + u'\n';
  text += u'\n';
  text += QStringLiteral("commodity ") + symbol + QStringLiteral("1,000.00\n");
  text += u'\n';
  for (const Section& section : kSections) {
    text += QString::fromUtf8(section.Header) + u'\n';
    if (section.Fixed != nullptr) {
      text += QStringLiteral("account ") + QString::fromUtf8(section.Fixed) + u'\n';
    }
    const QString prefix = QString::fromUtf8(section.Prefix);
    QStringList names;
    for (const QString& name : section.From == Source::Categories ? categories : accounts) {
      if (name.startsWith(prefix, Qt::CaseSensitive)) names.append(name);
    }
    std::stable_sort(names.begin(), names.end(), [&collator](const QString& a, const QString& b) {
      return collator.compare(a, b) < 0;
    });
    for (const QString& name : names) text += QStringLiteral("account ") + name + u'\n';
    text += u'\n';
  }
  text += QStringLiteral("; Equity\n");
  text += QStringLiteral("account Equity:Opening Balances\n");
  text += QStringLiteral("account Equity:Adjustment\n");
  return text;
}

QString MainFileText(const std::vector<int>& years, const QString& source, const QString& today) {
  QString text = QStringLiteral("; hledger budget - main file\n");
  text += QStringLiteral("; Imported from ") + source + QStringLiteral(" on ") + today + u'\n';
  text += u'\n';
  text += QStringLiteral("include accounts.journal\n");
  text += u'\n';
  for (const int year : years) text += QStringLiteral("include ") + YearFileName(year) + u'\n';
  return text;
}

bool IsJournalFileName(const QString& name) {
  const QString suffix = QFileInfo(name).suffix();
  return std::any_of(JournalFileTypes::Extensions().begin(), JournalFileTypes::Extensions().end(),
                     [&suffix](const QString& extension) {
                       return suffix.compare(extension, Qt::CaseInsensitive) == 0;
                     });
}

Error AlreadyHoldsJournal(const QString& folder, const QString& name) {
  return Error{ErrorCode::JournalWriter,
               kFailurePrefix + QStringLiteral("the folder \"") + folder +
                   QStringLiteral("\" already holds a journal (") + name +
                   QStringLiteral("). Choose an empty folder so that no journal is overwritten.")};
}

// The journal file the folder already holds, when it holds one: a journal file directly in it
// (which would compete with the new entry file) or any file the writer would create.
QCoro::Task<Result<std::optional<QString>>> FindExistingJournalAsync(
    std::shared_ptr<IFileSystem> files, QString folder, QStringList targets,
    CancellationToken cancel) {
  Result<bool> folder_exists = co_await files->FolderExistsAsync(folder, cancel);
  if (!folder_exists.IsOk()) co_return std::move(folder_exists).Error();
  if (!folder_exists.Value()) co_return std::optional<QString>();

  Result<std::vector<DirectoryEntry>> listed = co_await files->ListDirectoryAsync(folder, cancel);
  if (!listed.IsOk()) co_return std::move(listed).Error();
  for (const DirectoryEntry& entry : listed.Value()) {
    if (!entry.IsFolder && IsJournalFileName(entry.Name)) {
      co_return std::optional<QString>(entry.Name);
    }
  }
  const QDir dir(folder);
  for (const QString& target : targets) {
    const QString path = dir.filePath(target);
    Result<bool> exists = co_await files->FileExistsAsync(path, cancel);
    if (!exists.IsOk()) co_return std::move(exists).Error();
    if (exists.Value()) co_return std::optional<QString>(target);
  }
  co_return std::optional<QString>();
}

QCoro::Task<Result<Unit>> WriteCoreAsync(std::shared_ptr<IFileSystem> files, QString folder,
                                         std::vector<Record> records, QStringList account_names,
                                         QStringList category_names, QString source_name,
                                         QString currency_symbol, CancellationToken cancel) {
  if (!files) throw BadArgumentError(QStringLiteral("No file system was given."));
  if (folder.isEmpty()) throw BadArgumentError(QStringLiteral("No folder was given."));
  cancel.ThrowIfCancellationRequested();

  std::map<int, std::vector<Record>> by_year;
  for (Record& record : records) by_year[record.Date.year()].push_back(std::move(record));
  std::vector<int> years;
  QStringList targets{QStringLiteral("main.journal"), QStringLiteral("accounts.journal")};
  for (const auto& [year, unused] : by_year) {
    years.push_back(year);
    targets.append(YearFileName(year));
  }

  Result<std::optional<QString>> existing =
      co_await FindExistingJournalAsync(files, folder, targets, cancel);
  if (!existing.IsOk()) co_return std::move(existing).Error();
  if (existing.Value()) co_return AlreadyHoldsJournal(folder, *existing.Value());

  const QString today = DateText(QDate::currentDate());
  const QDir dir(folder);
  for (auto& [year, year_records] : by_year) {
    const QString path = dir.filePath(YearFileName(year));
    QString text = YearFileText(year, std::move(year_records), source_name, today, currency_symbol);
    Result<Unit> written = co_await files->WriteAllTextAsync(path, std::move(text), cancel);
    if (!written.IsOk()) co_return written;
  }

  const QString accounts_path = dir.filePath(QStringLiteral("accounts.journal"));
  QString accounts_text =
      AccountsFileText(account_names, category_names, source_name, today, currency_symbol);
  Result<Unit> accounts_written =
      co_await files->WriteAllTextAsync(accounts_path, std::move(accounts_text), cancel);
  if (!accounts_written.IsOk()) co_return accounts_written;

  const QString main_path = dir.filePath(QStringLiteral("main.journal"));
  QString main_text = MainFileText(years, source_name, today);
  co_return co_await files->WriteAllTextAsync(main_path, std::move(main_text), cancel);
}

}  // namespace

QCoro::Task<Result<Unit>> JournalWriter::WriteToJournalFolderAsync(
    std::shared_ptr<IFileSystem> files, QString folder, std::vector<Record> records,
    QStringList account_names, QStringList category_names, QString source_name,
    QString currency_symbol, CancellationToken cancel) {
  try {
    co_return co_await WriteCoreAsync(std::move(files), std::move(folder), std::move(records),
                                      std::move(account_names), std::move(category_names),
                                      std::move(source_name), std::move(currency_symbol),
                                      std::move(cancel));
  } catch (...) {
    co_return Error{ErrorCode::JournalWriter,
                    kFailurePrefix + ExceptionMessage(std::current_exception())};
  }
}

QString JournalWriter::BuildAccountPath(const QString& name, const QString& safe_name,
                                        bool on_budget) {
  if (!on_budget) return QStringLiteral("Tracking:") + safe_name;
  if (IsCreditCardAccount(name)) return QStringLiteral("Liabilities:CreditCard:") + safe_name;
  return QStringLiteral("Assets:") + safe_name;
}

bool JournalWriter::IsCreditCardAccount(QStringView name) {
  const qsizetype colon = name.lastIndexOf(u':');
  const QString segment = (colon < 0 ? name : name.sliced(colon + 1)).toString().toLower();
  static const QStringList kCardWords{
      QStringLiteral("visa"),     QStringLiteral("mastercard"),
      QStringLiteral("amex"),     QStringLiteral("american express"),
      QStringLiteral("discover"), QStringLiteral("credit card")};
  for (const QString& word : kCardWords) {
    if (segment.contains(word)) return true;
  }
  // "Credit" alone names a card ("Chase Credit") but also banks and credit unions ("Credit Union
  // Checking", "First Credit Bank"), whose accounts are not cards.
  if (!segment.contains(QStringLiteral("credit"))) return false;
  return !segment.contains(QStringLiteral("union")) && !segment.contains(QStringLiteral("bank"));
}

}  // namespace quintavel
