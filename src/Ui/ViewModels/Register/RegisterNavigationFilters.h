#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace quintavel {

class ReportFilterBarViewModel;

// The filters other screens asked the register for (an account, one or several categories, a
// date range, a search) while it was not shown, kept until it is: showing the register applies
// them to its filter bar at once.
class RegisterNavigationFilters {
 public:
  // One account; any category.
  void ForAccount(QString account);
  // One category; any account.
  void ForCategory(QString category);
  // These categories; any account.
  void ForCategories(QStringList categories);
  void ForDates(QDate start, QDate end);
  void ForSearch(QString text);

  // Puts the asked-for filters on the bar (everything not asked for back to all: every account,
  // every category, all dates) and forgets them. Returns the search text to show, or nothing
  // when nothing was asked for (the bar is left as it is).
  std::optional<QString> ApplyTo(ReportFilterBarViewModel& bar);
  // Whether any filter was asked for and not yet applied.
  bool HasPending() const { return account_ || category_ || categories_ || start_ || search_; }

 private:
  std::optional<QString> account_;
  std::optional<QString> category_;
  std::optional<QStringList> categories_;
  std::optional<QString> search_;
  std::optional<QDate> start_;
  std::optional<QDate> end_;
};

}  // namespace quintavel
