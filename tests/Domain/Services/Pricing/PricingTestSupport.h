#pragma once

#include <QDate>
#include <QString>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "Common/Decimal.h"
#include "Domain/Entities/Posting.h"
#include "Domain/Entities/Record.h"
#include "Domain/ValueObjects/AccountPath.h"
#include "Domain/ValueObjects/CostBasis.h"
#include "Domain/ValueObjects/Money.h"
#include "Domain/ValueObjects/MoneyTestSupport.h"
#include "Domain/ValueObjects/PostingPrice.h"
#include "Domain/ValueObjects/Price.h"

namespace quintavel {

namespace pricing_testing {

using testing_money::D;

inline QDate Day(const char* iso) {
  return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}
inline Money M(const char* amount, const char* commodity) {
  return Money(D(amount), QString::fromUtf8(commodity));
}
inline Price P(const char* date, const char* from, const char* to, const char* rate) {
  return Price{Day(date), QString::fromUtf8(from), QString::fromUtf8(to), D(rate)};
}

inline Posting Post(const char* account, const char* amount, const char* commodity) {
  Posting posting;
  posting.Account = AccountPath(QString::fromUtf8(account));
  posting.Amount = M(amount, commodity);
  return posting;
}
inline Posting Bare(const char* account) {
  Posting posting;
  posting.Account = AccountPath(QString::fromUtf8(account));
  return posting;
}
// "@ unit" or, with `total`, "@@ total".
inline Posting Priced(Posting posting, const char* amount, const char* commodity,
                      bool total = false) {
  posting.SetPrice(PostingPrice{M(amount, commodity), total});
  return posting;
}
// "{unit}" or, with `total`, "{{total}}".
inline Posting Costed(Posting posting, const char* amount, const char* commodity,
                      bool total = false) {
  posting.SetCost(CostBasis{M(amount, commodity), total, std::nullopt});
  return posting;
}

inline Record Rec(const char* date, std::vector<Posting> postings) {
  Record record;
  record.Date = Day(date);
  return record.WithPostings(std::move(postings));
}

}  // namespace pricing_testing
}  // namespace quintavel
