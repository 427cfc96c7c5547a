/*
 * Builds a small journal split over several files, applies one seeded change to it through the
 * real repositories, and takes snapshots for comparing results. WriteCrashJournal lays down the
 * starting files and CopyJournalFiles clones a folder; a CrashWorld is then opened on one, and
 * Load must succeed before Run or State has that folder's records to work with. The seed drives
 * the picks, dates, amounts and new names, while record ids come from NewV7. Results can be
 * compared as bytes with JournalBytes, as sorted text with State, or judged by hledger.
 */
#include "Infrastructure/Persistence/CrashScenario.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator64>
#include <algorithm>
#include <vector>

#include "Application/Services/CurrencyFormatter.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/Persistence/RecordingFileSystem.h"
#include "Infrastructure/Pricing/PriceRepo.h"
#include "Infrastructure/Pricing/PricesJournalWriter.h"
#include "Support/WaitFor.h"

namespace quintavel::testing {

namespace {

// Creates the parent folders first, since QFile doesn't. A failed open or a short write ends the
// process through qFatal, so a scenario doesn't go on with half a journal.
void Write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
    qFatal("cannot write %s", qPrintable(path));
  }
}

// The cents are padded to two digits, so 1005 becomes $10.05 and not $10.5. The asset posting
// carries no amount, which leaves hledger to infer the balancing one. The closing blank line
// separates this record from the next.
QByteArray Block(const QString& date, const QString& payee, int cents, const QString& expense,
                 const QString& asset) {
  return QStringLiteral("%1 %2\n    %3  $%4.%5\n    %6\n\n")
      .arg(date, payee, expense)
      .arg(cents / 100)
      .arg(cents % 100, 2, 10, QLatin1Char('0'))
      .arg(asset)
      .toUtf8();
}

// Puts the expense first and the asset second. Run relies on that order when it reads posting 0 as
// the spending side and posting 1 as the paying side.
Record NewRecord(const QDate& date, const QString& payee, int cents, const QString& expense,
                 const QString& asset) {
  Record record;
  record.Id = RecordId::NewV7();
  record.Date = date;
  record.Payee = payee;
  const QString amount =
      QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
  return record.WithPostings(std::vector<Posting>{
      Posting{.Account = AccountPath(expense),
              .Amount = Money(Decimal::Parse(amount), Commodity(QStringLiteral("$")))},
      Posting{.Account = AccountPath(asset)},
  });
}

// WriteCrashJournal and Run index this list with numbers below 3, and accounts.journal declares
// the same names, so a change here has to be made in those places too.
const QStringList kExpenses{QStringLiteral("Expenses:Food"), QStringLiteral("Expenses:Rent"),
                            QStringLiteral("Expenses:Fun")};

// The index keeps payees of one run apart: seed 42 with index 2 gives P42-2. The seeded records
// start with "Seed", so the two kinds don't clash.
QString PayeeFor(quint64 seed, int index) {
  return QStringLiteral("P%1-%2").arg(seed % 1000000007ULL).arg(index);
}

}  // namespace

// The switch has no default, which lets a compiler warn when a new operation lacks a name; the
// question mark is left for values outside the enum.
QString CrashOpName(CrashOp op) {
  switch (op) {
    case CrashOp::Add:
      return QStringLiteral("add");
    case CrashOp::AddInNewYear:
      return QStringLiteral("add-in-new-year");
    case CrashOp::Edit:
      return QStringLiteral("edit");
    case CrashOp::MoveToOtherYear:
      return QStringLiteral("move-to-other-year");
    case CrashOp::Delete:
      return QStringLiteral("delete");
    case CrashOp::DeleteMany:
      return QStringLiteral("delete-many");
    case CrashOp::AddMany:
      return QStringLiteral("add-many");
    case CrashOp::RenameAccount:
      return QStringLiteral("rename-account");
    case CrashOp::RenamePayee:
      return QStringLiteral("rename-payee");
    case CrashOp::DeclareAccount:
      return QStringLiteral("declare-account");
    case CrashOp::RenameAccountAndDeclaration:
      return QStringLiteral("account-rename");
    case CrashOp::DeleteAccount:
      return QStringLiteral("account-delete");
    case CrashOp::RenameCategory:
      return QStringLiteral("category-rename");
    case CrashOp::SetAllocation:
      return QStringLiteral("allocation");
    case CrashOp::MoveMoney:
      return QStringLiteral("money-move");
    case CrashOp::DeleteCategory:
      return QStringLiteral("category-delete");
  }
  return QStringLiteral("?");
}

// Creates an empty .git folder beside the journal; JournalBytes leaves its contents out of the
// snapshots.
void WriteCrashJournal(const QString& folder) {
  QDir().mkpath(folder + QStringLiteral("/.git"));
  Write(folder + QStringLiteral("/main.journal"),
        "; household\n\ninclude accounts.journal\n\ninclude includes/2023.journal\n\n"
        "include includes/2024.journal\n");
  Write(folder + QStringLiteral("/accounts.journal"),
        "account Assets:Bank\naccount Assets:Cash\naccount Expenses:Food\naccount Expenses:Rent\n"
        "account Expenses:Fun\n");
  for (const int year : {2023, 2024}) {
    QByteArray text = QStringLiteral("; Transactions for %1\n\n").arg(year).toUtf8();
    // Round i falls in month i + 1 on day 10 + i, so 2023 runs from 2023-01-10 with $10.00 to
    // 2023-06-15 with $16.85. With three expenses and two alternating assets, six rounds pair each
    // expense with both assets.
    for (int i = 0; i < 6; ++i) {
      text +=
          Block(QStringLiteral("%1-%2-1%3").arg(year).arg(i + 1, 2, 10, QLatin1Char('0')).arg(i),
                QStringLiteral("Seed %1-%2").arg(year).arg(i), 1000 + 137 * i, kExpenses[i % 3],
                i % 2 ? QStringLiteral("Assets:Cash") : QStringLiteral("Assets:Bank"));
    }
    if (year == 2024) {
      // An assignment to rewrite, so a money move changes one record and appends another.
      text +=
          "2024-06-01 * Budget allocation\n    [Budget:Food]  $120.00\n"
          "    [Income:Ready to Assign]  $-120.00\n\n";
    }
    Write(folder + QStringLiteral("/includes/%1.journal").arg(year), text);
  }
}

// Keys are paths relative to the folder, so snapshots of two different folders can be compared
// directly. Hidden files are included, which makes a leftover such as the intent file show up as a
// difference. A file that can't be opened is left out of the map.
QMap<QString, QByteArray> JournalBytes(const QString& folder) {
  QMap<QString, QByteArray> files;
  const QDir root(folder);
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString relative = root.relativeFilePath(path);
    if (relative.startsWith(QStringLiteral(".git/"))) continue;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) files.insert(relative, file.readAll());
  }
  return files;
}

// The .git folder is made by hand because JournalBytes skips it. Files already in the target under
// other names stay there, so start from an empty folder for an exact copy.
void CopyJournalFiles(const QString& from, const QString& to) {
  QDir().mkpath(to + QStringLiteral("/.git"));
  const QMap<QString, QByteArray> files = JournalBytes(from);
  for (auto it = files.cbegin(); it != files.cend(); ++it) {
    // Leaves the intent file at the top of the folder behind, so the copy starts without a pending
    // one.
    if (it.key() == QStringLiteral(".quintavel-intent")) continue;
    Write(to + u'/' + it.key(), it.value());
  }
}

CrashWorld::CrashWorld(QString folder)
    : folder_(std::move(folder)),
      bus_(std::make_shared<LocalBus>()),
      files_(std::make_shared<DesktopFileSystem>()),
      journal_(std::make_shared<JournalRepo>(files_, bus_)),
      serializer_(std::make_shared<JournalSerializer>(std::make_shared<CurrencyFormatter>())),
      records_(std::make_shared<RecordRepo>(journal_, files_, serializer_, bus_)),
      bulk_(std::make_shared<BulkWriteService>(journal_, files_, serializer_, bus_)),
      rename_(std::make_unique<BulkRenameService>(journal_, bulk_)),
      accounts_(std::make_shared<AccountRepo>(journal_, files_, serializer_, records_, bus_)) {
  // The budget repository is built in the body, since it needs these two local objects besides the
  // members. It gets the same journal and bus as the other repositories, so they work on one set
  // of loaded records.
  auto formatter = std::make_shared<CurrencyFormatter>();
  auto prices =
      std::make_shared<PriceRepo>(journal_, bus_, std::make_shared<PricesJournalWriter>(files_));
  budget_ = std::make_shared<BudgetRepo>(journal_, accounts_, records_, files_, serializer_, bus_,
                                         formatter, prices);
}

CrashWorld::~CrashWorld() { journal_->Dispose(); }

Result<Unit> CrashWorld::Load() {
  return WaitFor(journal_->LoadAsync(folder_ + QStringLiteral("/main.journal")));
}

// Gives one line per record with date, payee and postings, leaving out ids, memos and file
// positions. Sorting removes the influence of file order, so two worlds compare equal when their
// records match wherever they are stored. Identical records stay as repeated lines, so a
// duplicated write shows up.
QStringList CrashWorld::State() const {
  QStringList lines;
  for (const Record& record : *journal_->Records()) {
    QString line = record.Date.toString(Qt::ISODate) + u' ' + record.Payee;
    for (const Posting& posting : *record.Postings) {
      line += QStringLiteral(" | ") + posting.Account.ToString();
      if (posting.Amount) line += u' ' + posting.Amount->ToString();
    }
    lines.append(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Returns true when hledger ran to a normal end with exit code 0. If the program can't be started,
// waitForFinished returns false and so does this method. The wait has no time limit. Output may be
// null; otherwise it receives normal and error output together, on failure too.
bool CrashWorld::HledgerAccepts(QString* output) const {
  QProcess hledger;
  hledger.setProcessChannelMode(QProcess::MergedChannels);
  hledger.start(
      QStringLiteral("hledger"),
      {QStringLiteral("-f"), folder_ + QStringLiteral("/main.journal"), QStringLiteral("check")});
  const bool finished = hledger.waitForFinished(-1);
  if (output) *output = QString::fromUtf8(hledger.readAll());
  return finished && hledger.exitStatus() == QProcess::NormalExit && hledger.exitCode() == 0;
}

Result<Unit> CrashWorld::Run(CrashOp op, quint64 seed) {
  QRandomGenerator64 random(seed);
  // A copy, because the operations change the journal while pick hands out references into this
  // vector. It must not be empty when pick is called, which the check before the switch takes care
  // of.
  const std::vector<Record> records(journal_->Records()->begin(), journal_->Records()->end());
  const auto pick = [&]() -> const Record& {
    return records[random.bounded(static_cast<quint32>(records.size()))];
  };
  // A record that spends from an asset (not a budget assignment).
  const auto pick_spending = [&]() -> const Record& {
    // Draws again until posting 0 is an expense, as in the seeded spending records. The journal
    // must hold at least one such record, since the loop has no other way out.
    for (;;) {
      const Record& record = pick();
      if ((*record.Postings)[0].Account.ToString().startsWith(QStringLiteral("Expenses:"))) {
        return record;
      }
    }
  };
  // Days stop at 28, so the drawn date exists in any month, February included.
  const auto date_in = [&](int year) {
    return QDate(year, 1 + static_cast<int>(random.bounded(12)),
                 1 + static_cast<int>(random.bounded(28)));
  };
  // Amounts run from 100 to 90099 cents, that is $1.00 to $900.99.
  const auto fresh = [&](int year, int index) {
    return NewRecord(
        date_in(year), PayeeFor(seed, index), 100 + static_cast<int>(random.bounded(90000)),
        kExpenses[random.bounded(3)],
        random.bounded(2) ? QStringLiteral("Assets:Cash") : QStringLiteral("Assets:Bank"));
  };
  // The repositories return results with different value types; this keeps the error and drops the
  // value, so the cases can share one return type.
  const auto to_unit = [](auto result) -> Result<Unit> {
    if (!result.IsOk()) return result.Error();
    return Unit{};
  };
  // The other operations are written for a journal with records, so on an empty one they turn into
  // a plain add.
  if (records.empty() && op != CrashOp::Add && op != CrashOp::AddInNewYear &&
      op != CrashOp::AddMany) {
    op = CrashOp::Add;
  }

  switch (op) {
    case CrashOp::Add:
      // Picks 2023 or 2024, the two years that already have a file.
      return to_unit(WaitFor(records_->AddAsync(fresh(2023 + random.bounded(2), 0))));
    case CrashOp::AddInNewYear:
      // Picks 2025 to 2028, years for which WriteCrashJournal lays down no file.
      return to_unit(WaitFor(records_->AddAsync(fresh(2025 + random.bounded(4), 0))));
    case CrashOp::Edit: {
      const Record old = pick();
      std::vector<Posting> postings = old.Postings.ToVector();
      // Sets posting 0 to between $1.25 and $900.25 and clears the amount of posting 1, so the
      // record balances again without working out the opposite sum.
      postings[0].Amount =
          Money(Decimal::Parse(QString::number(1 + random.bounded(900)) + QStringLiteral(".25")),
                Commodity(QStringLiteral("$")));
      postings[1].Amount.reset();
      return to_unit(WaitFor(records_->UpdateAsync(old.WithPostings(std::move(postings)), old)));
    }
    case CrashOp::MoveToOtherYear: {
      const Record old = pick();
      int year = 2023 + static_cast<int>(random.bounded(5));
      // Makes sure the year really changes: a 2024 record that draws 2024 goes to 2023, and a 2023
      // record that draws 2023 goes to 2024.
      if (year == old.Date.year()) year = year == 2023 ? 2024 : 2023;
      return to_unit(WaitFor(records_->UpdateAsync(old.WithDate(date_in(year)), old)));
    }
    case CrashOp::Delete:
      return to_unit(WaitFor(records_->DeleteAsync(pick().Id)));
    case CrashOp::DeleteMany: {
      std::vector<RecordId> ids;
      // The same record can be drawn more than once. Sorting and removing repeats leaves one to
      // three distinct ids.
      for (int i = 0; i < 3; ++i) ids.push_back(pick().Id);
      std::sort(ids.begin(), ids.end());
      ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
      return to_unit(WaitFor(records_->DeleteManyAsync(std::move(ids))));
    }
    case CrashOp::AddMany: {
      std::vector<Record> added;
      // Years 2023 to 2026 let one batch touch existing files and ask for new years at once; the
      // index gives the four records different payees.
      for (int i = 0; i < 4; ++i) added.push_back(fresh(2023 + random.bounded(4), i));
      return to_unit(WaitFor(records_->AddManyAsync(std::move(added))));
    }
    case CrashOp::RenameAccount: {
      // Every record paid from the account, across all the year files.
      const bool to_cash = random.bounded(2) == 0;
      const QString from = to_cash ? QStringLiteral("Assets:Bank") : QStringLiteral("Assets:Cash");
      const QString to = to_cash ? QStringLiteral("Assets:Cash") : QStringLiteral("Assets:Bank");
      return to_unit(WaitFor(
          rename_->ExecuteAsync(QString::fromUtf16(BulkRenameService::kAccounts), from, to)));
    }
    case CrashOp::RenamePayee: {
      const Record old = pick();
      // Index 9 lies outside the 0 to 3 used by the adding operations, so the new payee differs
      // from those a run with the same seed creates.
      return to_unit(WaitFor(rename_->ExecuteAsync(QString::fromUtf16(BulkRenameService::kPayees),
                                                   old.Payee, PayeeFor(seed, 9))));
    }
    case CrashOp::DeclareAccount: {
      Account account;
      // Seeds 234 and 1234 both give Assets:Savings234, so seeds meant to declare different
      // accounts must differ in their last three digits.
      account.Path = AccountPath(QStringLiteral("Assets:Savings%1").arg(seed % 1000));
      return to_unit(WaitFor(accounts_->AddAsync(account)));
    }
    case CrashOp::RenameAccountAndDeclaration: {
      // An account some record pays from: postings in the year files, then its declaration in
      // accounts.journal (the two declared ones; a new name is declared under its own).
      const AccountPath from = (*pick_spending().Postings)[1].Account;
      const AccountPath to(QStringLiteral("Assets:Wallet%1").arg(seed % 1000));
      return to_unit(WaitFor(accounts_->RenameAccountAsync(from, to)));
    }
    case CrashOp::DeleteAccount: {
      // Its records in both year files, then its declaration.
      const AccountPath path(kExpenses[random.bounded(3)]);
      return to_unit(WaitFor(accounts_->DeleteAccountAsync(path)));
    }
    case CrashOp::RenameCategory: {
      // A category some record spends on: posting rewrites across the year files, then the
      // declarations.
      const QString category = (*pick_spending().Postings)[0].Account.ToString().mid(9);
      // The category is the account name without the nine characters of "Expenses:", which
      // pick_spending has made sure are there. With seed 42, Food becomes Food42; a second rename
      // adds its digits behind those.
      return to_unit(WaitFor(accounts_->RenameCategoryAsync(
          category, category + QStringLiteral("%1").arg(seed % 1000))));
    }
    case CrashOp::DeleteCategory: {
      // Its postings move to Uncategorized in the year files, then its declaration goes.
      const QString category = (*pick_spending().Postings)[0].Account.ToString().mid(9);
      return to_unit(WaitFor(budget_->DeleteCategoryAsync(category)));
    }
    case CrashOp::SetAllocation: {
      // Draws 10 to 509 whole dollars. The starting journal assigns money to Food but not to Fun
      // for June 2024, so the first allocation has no earlier Fun assignment.
      const Money amount(Decimal::Parse(QString::number(10 + random.bounded(500))),
                         Commodity(QStringLiteral("$")));
      return to_unit(WaitFor(budget_->SetAllocationAsync(
          YearMonth{2024, 6}, AccountPath(QStringLiteral("Expenses:Fun")), amount)));
    }
    case CrashOp::MoveMoney: {
      // Rewrites the Food assignment and appends one for Rent.
      const Money from(Decimal::Parse(QStringLiteral("100.00")), Commodity(QStringLiteral("$")));
      // Draws 20 to 109 whole dollars for Rent. The month passed below matches the assignment
      // dated 2024-06-01 in the starting journal.
      const Money to(Decimal::Parse(QString::number(20 + random.bounded(90))),
                     Commodity(QStringLiteral("$")));
      return to_unit(WaitFor(
          budget_->MoveMoneyAsync(YearMonth{2024, 6}, AccountPath(QStringLiteral("Expenses:Food")),
                                  from, AccountPath(QStringLiteral("Expenses:Rent")), to)));
    }
  }
  // Reached only by a value outside the enum, since each case returns; it reports success without
  // changing anything.
  return Unit{};
}

}  // namespace quintavel::testing
