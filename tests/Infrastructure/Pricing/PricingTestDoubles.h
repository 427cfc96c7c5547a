#pragma once

#include <QHash>
#include <QString>
#include <mutex>
#include <optional>

#include "Application/Contracts/ICredentialStore.h"

namespace quintavel::testing {

// Secrets in memory.
class MemorySecretStore final : public ICredentialStore {
 public:
  void Put(const QString& key, const QString& value) {
    std::lock_guard lock(mutex_);
    secrets_.insert(key, value);
  }

  QCoro::Task<> DeleteCredentialAsync(QString, CancellationToken) override { co_return; }
  QCoro::Task<bool> HasCredentialAsync(QString, CancellationToken) override { co_return false; }
  QCoro::Task<bool> SetBankCredentialAsync(QString, QString, QString, CancellationToken) override {
    co_return false;
  }
  QCoro::Task<bool> SetSecretAsync(QString key, QString value, CancellationToken) override {
    Put(key, value);
    co_return true;
  }
  QCoro::Task<std::optional<QString>> GetSecretAsync(QString key, CancellationToken) override {
    std::lock_guard lock(mutex_);
    if (!secrets_.contains(key)) co_return std::nullopt;
    co_return secrets_.value(key);
  }

 private:
  std::mutex mutex_;
  QHash<QString, QString> secrets_;
};

}  // namespace quintavel::testing

#include <QDate>
#include <QStringList>
#include <functional>
#include <vector>

#include "Application/Contracts/IPriceFetcher.h"

namespace quintavel::testing {

// A price source that notes every call and answers what the test says.
class ScriptedPriceFetcher final : public IPriceFetcher {
 public:
  struct Call {
    QStringList Commodities;
    QString Quote;
    QDate From;
    QDate To;
  };
  using Answer = std::function<FetchedPrices(const Call&)>;

  explicit ScriptedPriceFetcher(Answer answer = {}) : answer_(std::move(answer)) {}

  QCoro::Task<FetchedPrices> FetchAsync(QStringList commodities, QString quote_currency, QDate from,
                                        QDate to, CancellationToken) override {
    Call call{std::move(commodities), std::move(quote_currency), from, to};
    calls.push_back(call);
    co_return answer_ ? answer_(call) : FetchedPrices{};
  }

  std::vector<Call> calls;

 private:
  Answer answer_;
};

}  // namespace quintavel::testing
