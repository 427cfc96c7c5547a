#include "Infrastructure/Harrowmint/HarrowmintService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include "Common/Exceptions.h"
#include "Common/Tasks.h"
#include "Infrastructure/Harrowmint/HarrowmintJsonContext.h"
#include "Infrastructure/Harrowmint/HarrowmintToolText.h"
#include "Infrastructure/Harrowmint/ToolProcess.h"
#include "Infrastructure/Security/HarrowmintExecutablePath.h"

namespace quintavel {

using HState = HarrowmintState;
using harrowmint::kExecutableName;
using harrowmint::LineBuffer;
using harrowmint::WriteUtf8File;

namespace {

QString Utf8Text(const QByteArray& bytes) {
  QByteArrayView view(bytes);
  if (view.startsWith("\xEF\xBB\xBF")) view = view.sliced(3);
  return QString::fromUtf8(view);
}

// A folder only this user can enter, made for one run and removed with all its content.
class PrivateTempFolder {
 public:
  explicit PrivateTempFolder(const QString& prefix)
      : path_(
            QDir(QDir::tempPath()).filePath(prefix + QUuid::createUuid().toString(QUuid::Id128))) {
    if (!QDir().mkdir(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
      throw Exception(QStringLiteral("Could not create the folder %1").arg(path_));
    }
  }
  ~PrivateTempFolder() { QDir(path_).removeRecursively(); }
  PrivateTempFolder(const PrivateTempFolder&) = delete;
  PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;
  const QString& Path() const { return path_; }

 private:
  QString path_;
};

}  // namespace

struct HarrowmintService::Subscribers {
  std::mutex mutex;
  int next_id = 0;
  std::map<int, std::function<void()>> handlers;
};

// One run of the tool: a cancellation source linked to the caller's token that CancelSync can
// reach, held from the start of the run to its end; the run's process stops being the current
// one when the guard goes.
//
// Cancelling asks the tool to stop there and then, not when the run next resumes: a caller that
// goes away (a screen closed, the program quitting) may never let it resume.
struct HarrowmintService::RunGuard {
  RunGuard(HarrowmintService* service, const CancellationToken& caller)
      : service(service),
        source(std::make_shared<CancellationTokenSource>()),
        stopper(std::make_shared<Stopper>()) {
    stopper->grace = service->options_.StopGrace;
    stop = source->Token().Register([stopper = stopper] { stopper->Stop(); });
    link = caller.Register([source = source] { source->Cancel(); });
    std::lock_guard lock(service->mutex_);
    service->current_cancel_ = source;
  }
  ~RunGuard() {
    link.Dispose();
    stop.Dispose();
    std::lock_guard lock(service->mutex_);
    if (service->current_cancel_ == source) service->current_cancel_.reset();
    if (process && service->current_process_ == process) service->current_process_.reset();
  }
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;

  CancellationToken Token() const { return source->Token(); }

  // The run's process; asked to stop at once when the run is cancelled already.
  void SetProcess(std::shared_ptr<ToolProcess> started) {
    process = started;
    stopper->Set(std::move(started));
    if (source->Token().IsCancellationRequested()) stopper->Stop();
  }

  struct Stopper {
    void Set(std::shared_ptr<ToolProcess> started) {
      std::lock_guard lock(mutex);
      process = std::move(started);
    }
    void Stop() {
      std::shared_ptr<ToolProcess> running;
      {
        std::lock_guard lock(mutex);
        running = process;
      }
      if (running) running->RequestStop(grace);
    }
    std::mutex mutex;
    std::shared_ptr<ToolProcess> process;
    std::chrono::milliseconds grace{};
  };

  HarrowmintService* service;
  std::shared_ptr<CancellationTokenSource> source;
  std::shared_ptr<Stopper> stopper;
  CancellationTokenRegistration stop;
  CancellationTokenRegistration link;
  std::shared_ptr<ToolProcess> process;
};

HarrowmintService::HarrowmintService(std::shared_ptr<ISettingsService> settings,
                                     std::shared_ptr<IHttpClientFactory> http,
                                     QString application_folder, Options options)
    : settings_(std::move(settings)),
      http_(http ? http->CreateClient() : nullptr),
      install_directory_(QDir(application_folder).filePath(kExecutableName)),
      default_executable_path_(HarrowmintExecutablePath(std::nullopt, application_folder)),
      options_(std::move(options)),
      subscribers_(std::make_shared<Subscribers>()),
      installer_(http_, install_directory_, default_executable_path_,
                 HarrowmintInstaller::Options{.ReleaseFolder = options_.ReleaseFolder,
                                              .VersionTimeLimit = options_.VersionTimeLimit,
                                              .FinalizeWindow = options_.FinalizeWindow,
                                              .FinalizePoll = options_.FinalizePoll},
                 HarrowmintInstaller::Host{
                     .EffectiveExecutablePath = [this] { return EffectiveExecutablePath(); },
                     .State = [this] { return State(); },
                     .SetState = [this](HarrowmintState state) { SetState(std::move(state)); }}) {}

HarrowmintService::~HarrowmintService() {
  std::shared_ptr<ToolProcess> process;
  {
    std::lock_guard lock(mutex_);
    process = std::move(current_process_);
  }
  // A tool still running for nobody is stopped rather than left behind.
  if (process) {
    process->DetachHandlers();
    process->RequestStop(options_.StopGrace);
  }
}

// ---- state ----

HarrowmintState HarrowmintService::State() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void HarrowmintService::SetState(HarrowmintState state) {
  {
    std::lock_guard lock(mutex_);
    if (state_ == state) return;
    state_ = std::move(state);
  }
  std::vector<std::function<void()>> handlers;
  {
    std::lock_guard lock(subscribers_->mutex);
    for (const auto& [id, handler] : subscribers_->handlers) handlers.push_back(handler);
  }
  for (const auto& handler : handlers) handler();
}

IHarrowmintService::Subscription HarrowmintService::SubscribeStateChanged(
    std::function<void()> handler) {
  int id = 0;
  {
    std::lock_guard lock(subscribers_->mutex);
    id = subscribers_->next_id++;
    subscribers_->handlers.emplace(id, std::move(handler));
  }
  std::weak_ptr<Subscribers> weak = subscribers_;
  return Subscription(nullptr, [weak, id](void*) {
    if (auto subscribers = weak.lock()) {
      std::lock_guard lock(subscribers->mutex);
      subscribers->handlers.erase(id);
    }
  });
}

// ---- locations ----

QString HarrowmintService::EffectiveExecutablePath() const {
  return HarrowmintExecutablePath(CustomExecutablePath(), QFileInfo(install_directory_).path());
}

std::optional<QString> HarrowmintService::CustomExecutablePath() const {
  std::lock_guard lock(mutex_);
  return custom_executable_path_;
}

void HarrowmintService::SetCustomExecutablePath(std::optional<QString> path) {
  {
    std::lock_guard lock(mutex_);
    const bool same = path.has_value() == custom_executable_path_.has_value() &&
                      (!path || *path == *custom_executable_path_);
    if (same) return;
    custom_executable_path_ = std::move(path);
  }
  CheckInstallation();
}

QString HarrowmintService::ScriptsDirectory() const {
  return QDir(install_directory_).filePath(QStringLiteral("scripts"));
}

QString HarrowmintService::VersionFilePath() const { return installer_.VersionFilePath(); }

QString HarrowmintService::GetPlatformIdentifier() {
  return HarrowmintInstaller::GetPlatformIdentifier();
}

bool HarrowmintService::ExecutableExists() const {
  return QFileInfo(EffectiveExecutablePath()).isFile();
}

// ---- installation ----

QCoro::Task<> HarrowmintService::InitAsync(CancellationToken cancel) {
  const Settings settings = co_await settings_->LoadAsync(cancel);
  {
    std::lock_guard lock(mutex_);
    custom_executable_path_ = settings.HarrowmintLocation;
  }
  CheckInstallation();
}

void HarrowmintService::CheckInstallation() { SetState(installer_.StateOfInstallation()); }

QCoro::Task<> HarrowmintService::CheckForUpdatesAsync(CancellationToken cancel) {
  co_await installer_.CheckForUpdatesAsync(cancel);
}

QCoro::Task<> HarrowmintService::InstallOrUpdateAsync(CancellationToken cancel) {
  const HarrowmintState previous = State().Unwrapped();
  if (ExecutableExists()) {
    co_await installer_.SelfUpdateAsync(previous, cancel);
  } else {
    co_await installer_.FreshInstallAsync(previous, cancel);
  }
}

// ---- sync runs ----

std::optional<QString> HarrowmintService::TryExtractBankId(
    const std::optional<QString>& script_path) {
  if (!script_path || script_path->isEmpty()) return std::nullopt;
  QFile file(*script_path);
  if (!QFileInfo(*script_path).isFile() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  static const QRegularExpression kBankIdPattern(
      QStringLiteral("^\\s*BankId\\s*=\\s*\"([^\"]+)\""));
  const QRegularExpressionMatch match = kBankIdPattern.match(Utf8Text(file.readAll()));
  if (!match.hasMatch()) return std::nullopt;
  return match.captured(1);
}

QMap<QString, QString> HarrowmintService::BuildAccountFilterEnvVars(
    const std::vector<BankAccount>& accounts) {
  QMap<QString, QString> variables;
  for (const BankAccount& account : accounts) {
    if (!account.AccountFilter || account.AccountFilter->trimmed().isEmpty()) continue;
    const QString bank_id = TryExtractBankId(account.ScriptPath).value_or(account.Id);
    QStringList pieces;
    for (const QString& piece : account.AccountFilter->split(u',')) {
      const QString trimmed = piece.trimmed();
      if (!trimmed.isEmpty()) pieces.push_back(trimmed);
    }
    variables.insert(bank_id.toUpper() + QStringLiteral("_ACCOUNTS"), pieces.join(u','));
  }
  return variables;
}

QHash<QString, QString> HarrowmintService::BuildScriptBankIdMap(
    const std::vector<BankAccount>& accounts) {
  QHash<QString, QString> map;
  for (const BankAccount& account : accounts) {
    if (const std::optional<QString> declared = TryExtractBankId(account.ScriptPath)) {
      map.insert(declared->toUpper(), account.Id);
    }
  }
  return map;
}

QString HarrowmintService::CollapseCarriageReturnLines(const QString& text) {
  QStringList kept;
  std::optional<QString> before;
  for (const QString& piece : text.split(u'\n')) {
    const qsizetype carriage_return = piece.lastIndexOf(u'\r');
    const QString line = carriage_return < 0 ? piece : piece.mid(carriage_return + 1);
    if (before && *before == line) continue;
    before = line;
    kept.push_back(line);
  }
  return kept.join(u'\n');
}

void HarrowmintService::SetCurrent(const std::shared_ptr<ToolProcess>& process) {
  std::lock_guard lock(mutex_);
  current_process_ = process;
}

QCoro::Task<SyncResult> HarrowmintService::SyncAsync(std::vector<BankAccount> accounts,
                                                     LineSink sink, CancellationToken cancel) {
  auto no_rows = [] { return std::make_shared<const std::vector<BankRecord>>(); };
  if (State().Is<HState::NotInstalledState>()) {
    co_return SyncResult{false, no_rows(), QStringLiteral("Harrowmint is not installed"), {}};
  }
  if (accounts.empty()) {
    co_return SyncResult{false, no_rows(), QStringLiteral("No bank accounts selected"), {}};
  }
  const HarrowmintState previous = State().Unwrapped();
  RunGuard guard(this, cancel);
  const CancellationToken token = guard.Token();
  std::optional<PrivateTempFolder> folder;
  SyncResult result;
  bool cancelled = false;
  std::optional<QString> failure;
  try {
    folder.emplace(QStringLiteral("quintavel-sync-"));
    QStringList scripts;
    QStringList missing;
    for (const BankAccount& account : accounts) {
      if (!account.ScriptPath || account.ScriptPath->isEmpty() ||
          !QFileInfo(*account.ScriptPath).isFile()) {
        missing.push_back(account.Id);
      } else {
        scripts.push_back(*account.ScriptPath);
      }
    }
    if (!missing.isEmpty()) {
      const QString ids = missing.join(QStringLiteral(", "));
      SetState(HState::ErrorOver(QStringLiteral("Missing script(s): ") + ids, previous));
      co_return SyncResult{false, no_rows(), QStringLiteral("Script(s) not found: ") + ids, {}};
    }
    SetState(
        HState::Syncing{QStringLiteral("Importing from %1 account(s)...").arg(scripts.size())});

    ToolProcessStart start{.Program = EffectiveExecutablePath(),
                           .Arguments = QStringList{QStringLiteral("run")} + scripts +
                                        QStringList{QStringLiteral("--outdir"), folder->Path()},
                           .WorkingDirectory = folder->Path(),
                           .PrivateFiles = true};
    const QMap<QString, QString> variables = BuildAccountFilterEnvVars(accounts);
    for (auto it = variables.cbegin(); it != variables.cend(); ++it) {
      start.Environment.push_back({it.key(), it.value()});
    }
    auto buffer = std::make_shared<LineBuffer>();
    guard.SetProcess(
        ToolProcess::Start(std::move(start), [buffer, sink](ToolStream, const QString& line) {
          buffer->Append(line);
          if (sink) sink(line);
        }));
    SetCurrent(guard.process);

    int exit_code = -1;
    bool stop_tool = false;
    try {
      exit_code = co_await guard.process->WaitForExitAsync(token);
    } catch (const OperationCancelled&) {
      stop_tool = true;
    }
    guard.process->DetachHandlers();
    if (stop_tool) {
      // The tool must be gone before its output folder goes, or it could write bank data
      // into a folder made again in its place.
      guard.process->RequestStop(options_.StopGrace);
      co_await guard.process->WaitForExitAsync();
      throw OperationCancelled();
    }
    const QString output = CollapseCarriageReturnLines(buffer->Text().trimmed());
    const bool failed = exit_code != 0;
    {
      std::lock_guard lock(mutex_);
      if (current_process_ == guard.process) current_process_.reset();
    }

    SetState(HState::Syncing{QStringLiteral("Processing transactions...")});
    const QHash<QString, QString> bank_ids = BuildScriptBankIdMap(accounts);
    auto rows = std::make_shared<std::vector<BankRecord>>();
    const QDir dir(folder->Path());
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
      if (!name.endsWith(QStringLiteral(".json"))) continue;
      token.ThrowIfCancellationRequested();
      QFile file(dir.filePath(name));
      if (!file.open(QIODevice::ReadOnly)) {
        throw Exception(QStringLiteral("Could not read %1: %2").arg(name, file.errorString()));
      }
      std::optional<HarrowmintOutput> read;
      try {
        read = HarrowmintJsonContext::ReadOutput(file.readAll());
      } catch (const TextFormatError& error) {
        throw TextFormatError(name + QStringLiteral(": ") + error.Message());
      }
      if (!read) continue;
      const QString bank_id = bank_ids.value(read->Bank.toUpper(), read->Bank);
      for (std::size_t i = 0; i < read->Transactions.size(); ++i) {
        const HarrowmintTransaction& transaction = read->Transactions[i];
        rows->push_back(BankRecord{.BankId = bank_id,
                                   .Date = transaction.Date,
                                   .Payee = transaction.Payee,
                                   .Memo = transaction.Memo.value_or(QString()),
                                   .Outflow = transaction.Outflow,
                                   .Inflow = transaction.Inflow,
                                   .RunningBalance = transaction.RunningBalance,
                                   .IsPending = transaction.IsPending,
                                   .Category = transaction.Category.value_or(QString()),
                                   .Order = static_cast<int>(i),
                                   .SourceCurrency = QString()});
      }
    }
    if (failed) {
      SetState(HState::ErrorOver(output, previous));
    } else {
      const std::optional<QString> version = co_await installer_.InstalledVersionAsync();
      SetState(HState::InstalledState{version});
    }
    result = SyncResult{
        !failed, std::move(rows),
        failed ? std::optional<QString>(QStringLiteral("Harrowmint failed")) : std::nullopt,
        output};
  } catch (const OperationCancelled&) {
    cancelled = true;
  } catch (...) {
    failure = ExceptionMessage(std::current_exception());
  }
  if (cancelled) {
    SetState(HState::InstalledState{installer_.GetInstalledVersion()});
    result = SyncResult{false, no_rows(), QStringLiteral("Sync was cancelled"), {}};
  } else if (failure) {
    SetState(HState::ErrorOver(*failure, previous));
    result = SyncResult{false, no_rows(), *failure, {}};
  }
  co_return result;
}

void HarrowmintService::CancelSync() {
  std::shared_ptr<ToolProcess> process;
  std::shared_ptr<CancellationTokenSource> source;
  {
    std::lock_guard lock(mutex_);
    process = current_process_;
    source = current_cancel_;
  }
  try {
    if (source) source->Cancel();
    if (process && !process->HasExited()) process->Stop(options_.StopGrace);
  } catch (...) {
    // Stopping is best effort; the state is reset below either way.
  }
  {
    std::lock_guard lock(mutex_);
    if (current_process_ == process) current_process_.reset();
    if (current_cancel_ == source) current_cancel_.reset();
  }
  if (State().Is<HState::Syncing>())
    SetState(HState::InstalledState{installer_.GetInstalledVersion()});
}

// ---- teach and test runs ----

QCoro::Task<TeachResult> HarrowmintService::TeachAsync(QString bank_id, QString prompt_file_path,
                                                       bool debug, LineSink sink,
                                                       CancellationToken cancel) {
  if (!ExecutableExists()) {
    co_return TeachResult{false, {}, QStringLiteral("Harrowmint is not installed"), {}, {}};
  }
  const HarrowmintState previous = State().Unwrapped();
  SetState(HState::Syncing{QStringLiteral("Recording browser interaction for ") + bank_id +
                           QStringLiteral("...")});
  RunGuard guard(this, cancel);
  TeachResult result;
  bool cancelled = false;
  std::optional<QString> failure;
  try {
    QStringList arguments{QStringLiteral("teach"), bank_id, QStringLiteral("--output"),
                          prompt_file_path};
    if (debug) arguments.push_back(QStringLiteral("--debug"));
    auto output = std::make_shared<LineBuffer>();
    auto errors = std::make_shared<LineBuffer>();
    guard.SetProcess(ToolProcess::Start(
        ToolProcessStart{.Program = EffectiveExecutablePath(), .Arguments = arguments},
        [output, errors, sink](ToolStream stream, const QString& line) {
          const bool is_output = stream == ToolStream::Output;
          (is_output ? output : errors)->Append(line);
          if (sink)
            sink((is_output ? QStringLiteral("[stdout] ") : QStringLiteral("[stderr] ")) + line);
        }));
    SetCurrent(guard.process);
    const int exit_code = co_await guard.process->WaitForExitAsync(guard.Token());
    guard.process->DetachHandlers();
    const QString standard_output = output->Text();
    const QString standard_error = errors->Text();
    if (exit_code != 0) {
      SetState(previous);
      result = TeachResult{false,
                           {},
                           (standard_output + u'\n' + standard_error).trimmed(),
                           standard_output,
                           standard_error};
    } else if (QFileInfo(prompt_file_path).isFile()) {
      guard.Token().ThrowIfCancellationRequested();
      QFile file(prompt_file_path);
      if (!file.open(QIODevice::ReadOnly)) {
        throw Exception(
            QStringLiteral("Could not read %1: %2").arg(prompt_file_path, file.errorString()));
      }
      const QString prompt = Utf8Text(file.readAll());
      SetState(previous);
      result = TeachResult{true, prompt, {}, standard_output, standard_error};
    } else {
      SetState(previous);
      result = TeachResult{false,
                           {},
                           QStringLiteral("Prompt file was not generated"),
                           standard_output,
                           standard_error};
    }
  } catch (const OperationCancelled&) {
    cancelled = true;
  } catch (...) {
    failure = ExceptionMessage(std::current_exception());
  }
  if (cancelled) {
    // The tool holds the bank's login in its environment: it does not outlive the run.
    if (guard.process) {
      guard.process->DetachHandlers();
      guard.process->RequestStop(options_.StopGrace);
    }
    SetState(previous);
    result = TeachResult{false, {}, QStringLiteral("Operation was cancelled"), {}, {}};
  } else if (failure) {
    SetState(HState::ErrorOver(*failure, previous));
    result = TeachResult{false, {}, *failure, {}, {}};
  }
  co_return result;
}

QCoro::Task<RunScriptResult> HarrowmintService::RunScriptAsync(
    QString script_path, QString output_folder, LineSink sink,
    std::optional<QList<QPair<QString, QString>>> environment, CancellationToken cancel) {
  if (!ExecutableExists()) {
    co_return RunScriptResult{false, {}, QStringLiteral("Harrowmint is not installed")};
  }
  const HarrowmintState previous = State().Unwrapped();
  SetState(HState::Syncing{QStringLiteral("Testing ") + QFileInfo(script_path).completeBaseName() +
                           QStringLiteral(" script...")});
  RunGuard guard(this, cancel);
  RunScriptResult result;
  bool cancelled = false;
  std::optional<QString> failure;
  try {
    auto buffer = std::make_shared<LineBuffer>();
    guard.SetProcess(ToolProcess::Start(
        ToolProcessStart{.Program = EffectiveExecutablePath(),
                         .Arguments = {QStringLiteral("run"), script_path,
                                       QStringLiteral("--outdir"), output_folder},
                         .Environment = environment.value_or(QList<QPair<QString, QString>>())},
        [buffer, sink](ToolStream, const QString& line) {
          buffer->Append(line);
          if (sink) sink(line);
        }));
    SetCurrent(guard.process);
    const int exit_code = co_await guard.process->WaitForExitAsync(guard.Token());
    guard.process->DetachHandlers();
    const QString output = buffer->Text().trimmed();
    SetState(previous);
    if (exit_code != 0) {
      result = RunScriptResult{
          false, output,
          QStringLiteral("Script failed with exit code ") + QString::number(exit_code)};
    } else {
      result = RunScriptResult{true, output, {}};
    }
  } catch (const OperationCancelled&) {
    cancelled = true;
  } catch (...) {
    failure = ExceptionMessage(std::current_exception());
  }
  if (cancelled) {
    // The test run's variables may hold the bank's login: the tool does not outlive the run.
    if (guard.process) {
      guard.process->DetachHandlers();
      guard.process->RequestStop(options_.StopGrace);
    }
    SetState(previous);
    result = RunScriptResult{false, {}, QStringLiteral("Operation was cancelled")};
  } else if (failure) {
    SetState(HState::ErrorOver(*failure, previous));
    result = RunScriptResult{false, {}, *failure};
  }
  co_return result;
}

QCoro::Task<QString> HarrowmintService::SaveScriptAsync(QString name, QString text,
                                                        CancellationToken cancel) {
  if (!IsSafeScriptName(name)) {
    throw BadArgumentError(
        QStringLiteral("A script name cannot contain \"/\", \"\\\" or \"..\": ") + name);
  }
  cancel.ThrowIfCancellationRequested();
  const QString folder = ScriptsDirectory();
  if (!QDir().mkpath(folder)) {
    throw Exception(QStringLiteral("Could not create the folder %1").arg(folder));
  }
  const QString path = QDir(folder).filePath(name + QStringLiteral(".csx"));
  WriteUtf8File(path, text);
  co_return path;
}

}  // namespace quintavel
