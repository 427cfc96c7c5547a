#pragma once

#include <memory>

namespace quintavel {

class IAccountRepo;
class IBus;
class ICurrencyFormatter;
class IFileSystem;
class IJournalConfigService;
class IRecordRepo;
class IRulesRepo;

// What the import review writes and reads through, handed on by every import screen that opens
// one: the records and accounts it writes, the rules it applies, the setting of applying them,
// the folder's files for the raw-data tabs, and the bus and formatter its rows use.
struct ImportReviewServices {
  std::shared_ptr<IRecordRepo> Records;
  std::shared_ptr<IAccountRepo> Accounts;
  std::shared_ptr<IBus> Bus;
  std::shared_ptr<ICurrencyFormatter> Formatter;
  std::shared_ptr<IRulesRepo> Rules;
  std::shared_ptr<IJournalConfigService> Config;
  std::shared_ptr<IFileSystem> Files;
};

}  // namespace quintavel
