#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <vector>

#include "Common/CancellationToken.h"
#include "Common/Result.h"
#include "Common/Unit.h"
#include "Domain/Entities/AutomationRule.h"

namespace quintavel {

// The automation rules of the loaded journal, kept in its configuration file.
class IRulesRepo {
 public:
  virtual ~IRulesRepo() = default;

  // The stored rules in file order; none when no journal is loaded or the file has none. An
  // unreadable file fails with RulesRepo.Load.
  virtual QCoro::Task<Result<std::vector<AutomationRule>>> LoadAsync(
      CancellationToken cancel = {}) = 0;
  // Replaces the file's rules with `rules`, in order, and has the change committed with
  // `commit_message`.
  virtual QCoro::Task<Result<Unit>> SaveAsync(
      std::vector<AutomationRule> rules, CancellationToken cancel = {},
      QString commit_message = QStringLiteral("Save rules")) = 0;
};

}  // namespace quintavel
