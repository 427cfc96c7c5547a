/*
 * Loads the rules from the settings file beside the journal and saves them through the shared
 * configuration repository. Loading opens and parses the file here, then maps each stored rule to
 * the domain; saving maps the rules first and hands over an update that swaps only the rules
 * member. The path used for loading follows the journal loaded at the moment of the call.
 */
#include "Infrastructure/Persistence/RulesRepo.h"

#include <QScopeGuard>
#include <utility>

#include "Common/JsonWriter.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/QuintavelConfigJsonContext.h"
#include "Infrastructure/Persistence/RulesDtoMapper.h"

namespace quintavel {

RulesRepo::RulesRepo(std::shared_ptr<JournalRepo> journal, std::shared_ptr<IFileSystem> files,
                     std::shared_ptr<SyncConfigRepo> config)
    : journal_(std::move(journal)), files_(std::move(files)), config_(std::move(config)) {}

std::optional<QString> RulesRepo::GetConfigPath() const {
  const std::optional<QString> main_path = journal_->MainJournalPath();
  if (!main_path) return std::nullopt;
  const QString name = QStringLiteral("quintavel.json");
  // "/books/main.journal" gives "/books/quintavel.json", "/main.journal" gives "/quintavel.json"
  // and a bare "main.journal" gives "quintavel.json".
  const qsizetype slash = main_path->lastIndexOf(u'/');
  if (slash < 0) return name;
  // The root folder keeps its slash; any other folder gets one added.
  if (slash == 0) return QStringLiteral("/") + name;
  return main_path->left(slash) + u'/' + name;
}

QCoro::Task<Result<std::vector<AutomationRule>>> RulesRepo::LoadAsync(CancellationToken cancel) {
  using Loaded = Result<std::vector<AutomationRule>>;
  const std::optional<QString> path = GetConfigPath();
  if (!path) co_return std::vector<AutomationRule>{};

  const Result<bool> exists = co_await files_->FileExistsAsync(*path, cancel);
  if (!exists.IsOk()) co_return exists.Error();
  if (!exists.Value()) co_return std::vector<AutomationRule>{};

  Result<std::shared_ptr<QIODevice>> opened = co_await files_->OpenReadAsync(*path, cancel);
  if (!opened.IsOk()) co_return opened.Error();
  const std::shared_ptr<QIODevice> stream = std::move(opened).Value();
  std::optional<QuintavelConfig> config;
  {
    // The inner block ends right after parsing, so the stream is closed on a JSON error as well,
    // and before the rules are mapped.
    const auto close = qScopeGuard([&stream] { stream->close(); });
    try {
      config = QuintavelConfigJsonContext::Deserialize(stream->readAll());
    } catch (const JsonError& error) {
      co_return Error{ErrorCode::RulesRepo::Load,
                      QStringLiteral("Invalid JSON: ") + error.Message()};
    }
  }
  if (!config || !config->Rules) co_return std::vector<AutomationRule>{};

  std::vector<AutomationRule> rules;
  rules.reserve(config->Rules->size());
  // Outside the try block: a rule that cannot be mapped leaves as an exception and not as a Load
  // error.
  for (const RuleDto& dto : *config->Rules) rules.push_back(RulesDtoMapper::ToDomain(dto));
  co_return Loaded(std::move(rules));
}

QCoro::Task<Result<Unit>> RulesRepo::SaveAsync(std::vector<AutomationRule> rules,
                                               CancellationToken cancel, QString commit_message) {
  // Converted before the update is handed over, so the configuration lock is not held for the
  // mapping.
  std::vector<RuleDto> stored;
  stored.reserve(rules.size());
  for (const AutomationRule& rule : rules) stored.push_back(RulesDtoMapper::ToDto(rule));
  SyncConfigRepo::ConfigUpdate update = [stored = std::move(stored)](QuintavelConfig config) {
    // An empty list is stored as a list, not removed; LoadAsync returns no rules either way.
    config.Rules = stored;
    return config;
  };
  co_return co_await config_->UpdateConfigAsync(std::move(update), cancel,
                                                std::move(commit_message));
}

}  // namespace quintavel
