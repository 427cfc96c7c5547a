#pragma once

#include <QString>
#include <QStringView>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Domain/ValueObjects/AccountPath.h"

namespace quintavel {

// Hands out one shared copy of each account path and commodity symbol a parse meets. A journal
// names a few hundred accounts and commodities hundreds of thousands of times: sharing them keeps
// each posting small, and equal paths then compare by identity before comparing text. Lookups hit
// a table of this parse first and a table for the whole program (behind a lock) on a miss, so
// parses of different files, and later re-parses, share the same copies. Account paths are
// shared per thread: a thread's parses share one copy of each path, whose segments all threads
// share. One instance per parse, not shared between threads.
class ParseInterner {
 public:
  // What AccountPath(text) gives, shared.
  AccountPath Account(QStringView text);
  // `symbol` or an equal string read before.
  QString Commodity(const QString& symbol);
  // `text` as a string, shared with the equal texts of this parse (payees repeat).
  QString Text(QStringView text);

 private:
  // Keys view the texts kept in `keys_`, whose characters stay put while the tables grow.
  std::vector<QString> keys_;
  std::unordered_map<std::u16string_view, AccountPath> accounts_;
  std::unordered_map<std::u16string_view, QString> commodities_;
  std::unordered_map<std::u16string_view, QString> texts_;
};

}  // namespace quintavel
