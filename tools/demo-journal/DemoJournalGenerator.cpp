// Builds the demo journal archive that the program carries: two years of a household's money
// (the given year and the one before), with a short git history, as a ZIP archive.
//
//   quintavel-demo-journal --year 2025 --output demo-journal-full.zip

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>
#include <QTimeZone>
#include <cstdio>
#include <exception>
#include <vector>

#include "DemoArchive.h"
#include "DemoHousehold.h"

namespace {

QDateTime At(const QDate& date, int hour, int minute) {
  return QDateTime(date, QTime(hour, minute), QTimeZone::utc());
}

std::map<QString, QByteArray> FilesAt(const demo::Household& household, const QDate& cutoff) {
  std::map<QString, QByteArray> files;
  files[QStringLiteral("main.journal")] = household.MainJournal(cutoff).toUtf8();
  files[QStringLiteral("accounts.journal")] = household.AccountsJournal().toUtf8();
  for (int year = household.FirstYear(); year <= household.LastYear(); ++year) {
    const QString text = household.YearJournal(year, cutoff);
    if (!text.isEmpty()) {
      files[QStringLiteral("includes/%1.journal").arg(year)] = text.toUtf8();
    }
  }
  return files;
}

// The history: the journal created with its opening balances, one import per quarter of the
// first year, and the plan for the second year (its budget and its scheduled records).
std::vector<demo::Snapshot> History(const demo::Household& household) {
  const int first = household.FirstYear();
  const int last = household.LastYear();
  std::vector<demo::Snapshot> history;
  const QDate opened(first, 1, 1);
  history.push_back(
      {FilesAt(household, opened), QStringLiteral("Create new journal"), At(opened, 19, 42)});
  QDate previous = opened;
  for (int quarter = 1; quarter <= 4; ++quarter) {
    const QDate cutoff = QDate(first, quarter * 3, 1).addMonths(1).addDays(-1);
    const int count = household.CountTransactions(previous, cutoff);
    const QString message =
        QStringLiteral("Import %1 records to %2").arg(count).arg(cutoff.toString(Qt::ISODate));
    history.push_back({FilesAt(household, cutoff), message, At(cutoff.addDays(1), 20, 15)});
    previous = cutoff;
  }
  const QDate end(last, 12, 31);
  history.push_back({FilesAt(household, end),
                     QStringLiteral("Plan %1: budget allocations and scheduled records").arg(last),
                     At(QDate(last, 1, 2), 9, 30)});
  return history;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList arguments = app.arguments();
  int year = 0;
  QString output;
  for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
    if (arguments[i] == u"--year") year = arguments[i + 1].toInt();
    if (arguments[i] == u"--output") output = arguments[i + 1];
  }
  if (year < 1981 || output.isEmpty()) {
    std::fprintf(stderr, "usage: %s --year YYYY --output FILE.zip\n", argv[0]);
    return 2;
  }
  try {
    const demo::Household household(year);
    demo::WriteArchive(History(household), output);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
    return 1;
  }
  return 0;
}
