#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "Application/ValueObjects/AccountMap.h"
#include "Application/ValueObjects/BankFileImportProfile.h"
#include "Common/CancellationToken.h"
#include "Common/DateTimeOffset.h"
#include "Common/Result.h"
#include "Common/Unit.h"
#include "Domain/Services/CostBasisMethod.h"
#include "Domain/ValueObjects/PriceFetchInterval.h"

namespace quintavel {

// Single settings kept in the journal folder's configuration file, for screens and services.
// Loaders read the file on every call and never fail: without a loaded journal, or when the file
// is missing or unreadable, they give the default. Each setter is one locked read-modify-write of
// the whole file; its Result carries the failure for the caller to show.
class IJournalConfigService {
 public:
  virtual ~IJournalConfigService() = default;

  // The stored symbol and position texts, each absent when never set.
  virtual QCoro::Task<std::pair<std::optional<QString>, std::optional<QString>>> LoadCurrencyAsync(
      CancellationToken cancel = {}) = 0;
  // Stores both texts as given; a null symbol leaves it unset. The position is "before", "after"
  // or "none".
  virtual QCoro::Task<Result<Unit>> SaveCurrencyAsync(std::optional<QString> symbol,
                                                      QString position,
                                                      CancellationToken cancel = {}) = 0;

  virtual QCoro::Task<PriceFetchInterval> LoadAutoFetchIntervalAsync(
      CancellationToken cancel = {}) = 0;
  virtual QCoro::Task<Result<Unit>> SaveAutoFetchIntervalAsync(PriceFetchInterval interval,
                                                               CancellationToken cancel = {}) = 0;

  virtual QCoro::Task<std::optional<DateTimeOffset>> LoadLastPriceFetchAsync(
      CancellationToken cancel = {}) = 0;
  // None removes the stored time.
  virtual QCoro::Task<Result<Unit>> SaveLastPriceFetchAsync(std::optional<DateTimeOffset> time,
                                                            CancellationToken cancel = {}) = 0;

  virtual QCoro::Task<CostBasisMethod> LoadCostBasisMethodAsync(CancellationToken cancel = {}) = 0;
  virtual QCoro::Task<Result<Unit>> SaveCostBasisMethodAsync(CostBasisMethod method,
                                                             CancellationToken cancel = {}) = 0;

  virtual QCoro::Task<bool> LoadApplyRulesOnImportAsync(CancellationToken cancel = {}) = 0;
  virtual QCoro::Task<Result<Unit>> SaveApplyRulesOnImportAsync(bool apply,
                                                                CancellationToken cancel = {}) = 0;

  // The profile of the account (account paths compared ignoring letter case), or nothing.
  virtual QCoro::Task<std::optional<BankFileImportProfile>> LoadBankFileImportProfileAsync(
      QString account_path, CancellationToken cancel = {}) = 0;
  // Replaces the account's profile; the saved one goes last.
  virtual QCoro::Task<Result<Unit>> SaveBankFileImportProfileAsync(
      BankFileImportProfile profile, CancellationToken cancel = {}) = 0;

  // The stored account maps of kind T (a case of AccountMap), in stored order.
  template <class T>
  QCoro::Task<std::vector<T>> LoadAccountMapsAsync(CancellationToken cancel = {}) {
    const std::vector<AccountMap> maps =
        co_await LoadAccountMapsOfKindAsync(QString(T::kTag), std::move(cancel));
    std::vector<T> of_kind;
    of_kind.reserve(maps.size());
    for (const AccountMap& map : maps) {
      if (const T* value = map.As<T>()) of_kind.push_back(*value);
    }
    co_return of_kind;
  }

  // Replaces the stored maps of kind T with `maps`, keeping the other kinds; an empty list removes
  // every map of kind T.
  template <class T>
  QCoro::Task<Result<Unit>> SaveAccountMapsAsync(std::vector<T> maps,
                                                 CancellationToken cancel = {}) {
    std::vector<AccountMap> of_kind(std::make_move_iterator(maps.begin()),
                                    std::make_move_iterator(maps.end()));
    return SaveAccountMapsOfKindAsync(QString(T::kTag), std::move(of_kind), std::move(cancel));
  }

  // Stores `maps` over the stored maps of kind T of the same source accounts (keys compared
  // ignoring letter case), keeping every other map: an import that lists some of a source's
  // accounts does not forget the others. The given maps go last, in the given order.
  template <class T>
  QCoro::Task<Result<Unit>> MergeAccountMapsAsync(std::vector<T> maps,
                                                  CancellationToken cancel = {}) {
    std::vector<AccountMap> of_kind(std::make_move_iterator(maps.begin()),
                                    std::make_move_iterator(maps.end()));
    return MergeAccountMapsOfKindAsync(QString(T::kTag), std::move(of_kind), std::move(cancel));
  }

 protected:
  // What the templates above call: the kind is the case's tag (AccountMap::Tag()), and every map
  // handed to the save is of that kind.
  virtual QCoro::Task<std::vector<AccountMap>> LoadAccountMapsOfKindAsync(
      QString kind, CancellationToken cancel) = 0;
  virtual QCoro::Task<Result<Unit>> SaveAccountMapsOfKindAsync(QString kind,
                                                               std::vector<AccountMap> maps,
                                                               CancellationToken cancel) = 0;
  virtual QCoro::Task<Result<Unit>> MergeAccountMapsOfKindAsync(QString kind,
                                                                std::vector<AccountMap> maps,
                                                                CancellationToken cancel) = 0;
};

}  // namespace quintavel
