#include "Infrastructure/Parsing/ParseInterner.h"

#include <QHash>
#include <mutex>

namespace quintavel {

namespace {

std::u16string_view View(QStringView text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// The program-wide tables. Bounded: past the limit new texts are simply not shared, so a
// process that opens many journals over a long time does not hold every name it ever saw.
struct SharedTables {
  static constexpr qsizetype kLimit = 200'000;
  std::mutex mutex;
  QHash<QString, AccountPath> accounts;
  QHash<QString, QString> commodities;
};

SharedTables& Shared() {
  static SharedTables tables;
  return tables;
}

// Parses run side by side on the pool's threads, and every posting holds a reference to its
// path: were all threads to count on one copy, that count would pass from core to core for
// every posting read. Each thread hands out a copy of its own instead, which shares the
// program's copy's segments (so equal paths still compare at once) and is kept for the
// thread's later parses.
AccountPath ThisThreadsCopy(const QString& key, const AccountPath& shared) {
  thread_local QHash<QString, AccountPath> own;
  if (const auto found = own.constFind(key); found != own.cend()) return *found;
  if (own.size() >= SharedTables::kLimit) return shared;
  AccountPath copy(shared.Segments(), shared.IsVirtual());
  own.insert(key, copy);
  return copy;
}

}  // namespace

AccountPath ParseInterner::Account(QStringView text) {
  if (const auto found = accounts_.find(View(text)); found != accounts_.end()) {
    return found->second;
  }
  QString key = text.toString();
  AccountPath path;
  {
    SharedTables& shared = Shared();
    std::lock_guard guard(shared.mutex);
    if (const auto known = shared.accounts.constFind(key); known != shared.accounts.cend()) {
      path = *known;
    } else {
      path = AccountPath(key);
      if (shared.accounts.size() < SharedTables::kLimit) shared.accounts.insert(key, path);
    }
  }
  path = ThisThreadsCopy(key, path);
  keys_.push_back(std::move(key));
  accounts_.emplace(View(keys_.back()), path);
  return path;
}

QString ParseInterner::Commodity(const QString& symbol) {
  if (const auto found = commodities_.find(View(symbol)); found != commodities_.end()) {
    return found->second;
  }
  QString shared_symbol = symbol;
  {
    SharedTables& shared = Shared();
    std::lock_guard guard(shared.mutex);
    if (const auto known = shared.commodities.constFind(symbol);
        known != shared.commodities.cend()) {
      shared_symbol = *known;
    } else if (shared.commodities.size() < SharedTables::kLimit) {
      shared.commodities.insert(symbol, symbol);
    }
  }
  // This parse's postings share a copy of their own: parses run side by side, and a count
  // that every thread changes for every amount would be passed from core to core.
  QString own(shared_symbol.constData(), shared_symbol.size());
  keys_.push_back(own);
  commodities_.emplace(View(keys_.back()), own);
  return own;
}

QString ParseInterner::Text(QStringView text) {
  if (const auto found = texts_.find(View(text)); found != texts_.end()) return found->second;
  QString shared = text.toString();
  keys_.push_back(shared);
  texts_.emplace(View(keys_.back()), shared);
  return shared;
}

}  // namespace quintavel
