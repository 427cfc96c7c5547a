/*
 * Holds navigation requests in optionals until ApplyTo puts them on a filter bar. An account, a
 * category and a list of categories exclude one another, so a new request of one kind clears the
 * other two, while dates and search text are kept beside them. ApplyTo empties what it applies, so
 * a second call without a new request returns nothing.
 */
#include "Ui/ViewModels/Register/RegisterNavigationFilters.h"

#include <utility>

#include "Ui/ViewModels/FilterItem.h"
#include "Ui/ViewModels/Reports/ReportFilterBarViewModel.h"

namespace quintavel {

void RegisterNavigationFilters::ForAccount(QString account) {
  account_ = std::move(account);
  category_.reset();
  categories_.reset();
}

void RegisterNavigationFilters::ForCategory(QString category) {
  category_ = std::move(category);
  account_.reset();
  categories_.reset();
}

void RegisterNavigationFilters::ForCategories(QStringList categories) {
  categories_ = std::move(categories);
  account_.reset();
  category_.reset();
}

void RegisterNavigationFilters::ForDates(QDate start, QDate end) {
  start_ = start;
  end_ = end;
}

void RegisterNavigationFilters::ForSearch(QString text) { search_ = std::move(text); }

std::optional<QString> RegisterNavigationFilters::ApplyTo(ReportFilterBarViewModel& bar) {
  // Testing start_ alone covers the dates, because ForDates sets both ends together.
  if (!account_ && !category_ && !categories_ && !start_ && !search_) return std::nullopt;
  if (account_) {
    const QString account = *account_;
    FilterItemExtensions::SetSelection(
        bar.AvailableAccounts(), [&](const FilterItem& item) { return item.Name() == account; });
    account_.reset();
  } else {
    FilterItemExtensions::SetSelection(bar.AvailableAccounts(),
                                       [](const FilterItem&) { return true; });
  }
  if (category_) {
    const QString category = *category_;
    FilterItemExtensions::SetSelection(
        bar.AvailableCategories(), [&](const FilterItem& item) { return item.Name() == category; });
    category_.reset();
  } else if (categories_) {
    const QStringList categories = *categories_;
    FilterItemExtensions::SetSelection(bar.AvailableCategories(), [&](const FilterItem& item) {
      return categories.contains(item.Name());
    });
    categories_.reset();
  } else {
    FilterItemExtensions::SetSelection(bar.AvailableCategories(),
                                       [](const FilterItem&) { return true; });
  }
  // Both bounds are handed over before the preset turns to Custom, so neither is still to come
  // when that preset is selected.
  if (start_ && end_) {
    bar.SetCustomStartDate(*start_);
    bar.SetCustomEndDate(*end_);
    bar.SetSelectedPreset(DateRangePreset::Custom);
    start_.reset();
    end_.reset();
  } else {
    bar.SetSelectedPreset(DateRangePreset::AllDates);
  }
  // With an account asked for but no search, this is an empty string rather than nullopt, which
  // tells the caller that filters were applied.
  QString search = search_.value_or(QString());
  search_.reset();
  return search;
}

}  // namespace quintavel
