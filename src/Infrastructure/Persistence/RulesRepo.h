#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Contracts/IFileSystem.h"
#include "Application/Contracts/IRulesRepo.h"
#include "Common/CancellationToken.h"
#include "Common/Result.h"
#include "Common/Unit.h"
#include "Domain/Entities/AutomationRule.h"
#include "Infrastructure/Persistence/SyncConfigRepo.h"

namespace quintavel {

class JournalRepo;

// The automation rules of the loaded journal, kept in its "quintavel.json". Nothing is cached:
// every load reads the file, and every save is the configuration repository's locked
// read-modify-write, so the other members of the file are kept.
class RulesRepo final : public IRulesRepo {
 public:
  RulesRepo(std::shared_ptr<JournalRepo> journal, std::shared_ptr<IFileSystem> files,
            std::shared_ptr<SyncConfigRepo> config);

  // "quintavel.json" beside the loaded journal's entry file; nothing while no journal is loaded.
  std::optional<QString> GetConfigPath() const;

  // The stored rules in file order; none when no journal is loaded, the file is missing, holds
  // null or has no rules. An unreadable file fails with RulesRepo.Load; a stored rule the domain
  // cannot hold throws BadArgumentError (no rule is returned).
  QCoro::Task<Result<std::vector<AutomationRule>>> LoadAsync(
      CancellationToken cancel = {}) override;
  // Replaces the file's rules with `rules`, in order, and has the change committed with
  // `commit_message`. Publishes no rules event.
  QCoro::Task<Result<Unit>> SaveAsync(
      std::vector<AutomationRule> rules, CancellationToken cancel = {},
      QString commit_message = QStringLiteral("Save rules")) override;

 private:
  std::shared_ptr<JournalRepo> journal_;
  std::shared_ptr<IFileSystem> files_;
  std::shared_ptr<SyncConfigRepo> config_;
};

}  // namespace quintavel
