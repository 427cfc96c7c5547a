#include "Infrastructure/Harrowmint/HarrowmintService.h"

#include <qcoro/qcorofuture.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <nlohmann/json.hpp>

#include "Common/Exceptions.h"
#include "Common/TaskCompletionSource.h"
#include "Common/Tasks.h"
#include "Infrastructure/Harrowmint/HarrowmintJsonContext.h"
#include "Infrastructure/Harrowmint/ReleaseDownload.h"
#include "Infrastructure/Harrowmint/ToolProcess.h"
#include "Infrastructure/Json/JsonParse.h"
#include "Infrastructure/Platform/ReleasePlatform.h"
#include "Infrastructure/Security/ChildProcess.h"
#include "Infrastructure/Security/HarrowmintExecutablePath.h"

namespace quintavel {

using HState = HarrowmintState;

namespace {

const QString kExecutableName = QStringLiteral("harrowmint");

QString Utf8Text(const QByteArray& bytes) {
  QByteArrayView view(bytes);
  if (view.startsWith("\xEF\xBB\xBF")) view = view.sliced(3);
  return QString::fromUtf8(view);
}

QString RemoveLeadingV(QString text) {
  qsizetype count = 0;
  while (count < text.size() && text[count] == u'v') ++count;
  return text.mid(count);
}

// Writes the whole file or throws; a reader never sees it half written.
void WriteUtf8File(const QString& path, const QString& text) {
  QSaveFile file(path);
  const QByteArray bytes = text.toUtf8();
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    throw Exception(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
  }
}

// Appends whole lines from the tool's threads; read after the tool has exited.
struct LineBuffer {
  std::mutex mutex;
  QString text;

  void Append(const QString& line) {
    std::lock_guard lock(mutex);
    text += line;
    text += u'\n';
  }
  QString Text() {
    std::lock_guard lock(mutex);
    return text;
  }
};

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
      subscribers_(std::make_shared<Subscribers>()) {}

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

QString HarrowmintService::VersionFilePath() const {
  return QDir(install_directory_).filePath(QStringLiteral("version.txt"));
}

QString HarrowmintService::GetPlatformIdentifier() { return ReleasePlatformIdentifier(); }

QUrl HarrowmintService::ReleaseFileUrl(const QString& file) const {
  QUrl url = options_.ReleaseFolder;
  QString path = url.path();
  if (!path.endsWith(u'/')) path += u'/';
  url.setPath(path + GetPlatformIdentifier() + u'/' + file);
  return url;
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

void HarrowmintService::CheckInstallation() { SetState(StateOfInstallation()); }

HarrowmintState HarrowmintService::StateOfInstallation() const {
  const QString path = EffectiveExecutablePath();
  if (!QFileInfo(path).isFile()) return HState::NotInstalledState{};
  EnsureExecutable(path);
  return HState::InstalledState{GetInstalledVersion()};
}

void HarrowmintService::EnsureExecutable(const QString& path) {
  const QString full = QFileInfo(path).absoluteFilePath();
  const QFileDevice::Permissions all_execute =
      QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
  const QFileDevice::Permissions bits = QFile::permissions(full);
  if ((bits & all_execute) != all_execute) QFile::setPermissions(full, bits | all_execute);
}

QCoro::Task<HarrowmintState> HarrowmintService::StateOfInstallationAsync() const {
  QFuture<HarrowmintState> state = QtConcurrent::run([this] { return StateOfInstallation(); });
  co_return co_await state;
}

QCoro::Task<std::optional<QString>> HarrowmintService::InstalledVersionAsync() const {
  QFuture<std::optional<QString>> version =
      QtConcurrent::run([this] { return GetInstalledVersion(); });
  co_return co_await version;
}

std::optional<QString> HarrowmintService::GetInstalledVersion() const {
  const QString path = EffectiveExecutablePath();
  if (!QFileInfo(path).isFile()) return std::nullopt;
  try {
    auto output = std::make_shared<LineBuffer>();
    auto process = ToolProcess::Start(ToolProcessStart{.Program = path,
                                                       .Arguments = {QStringLiteral("--version")},
                                                       .TimeLimit = options_.VersionTimeLimit},
                                      [output](ToolStream stream, const QString& line) {
                                        if (stream == ToolStream::Output) output->Append(line);
                                      });
    if (!process->WaitForExit(options_.VersionTimeLimit + std::chrono::seconds(2)) ||
        process->TimedOut() || process->ExitCode() != 0) {
      process->DetachHandlers();
      return std::nullopt;
    }
    return RemoveLeadingV(output->Text().trimmed());
  } catch (...) {
    return std::nullopt;
  }
}

QCoro::Task<std::optional<QString>> HarrowmintService::GetVersionFromExecutableAsync(
    CancellationToken cancel) {
  const QString path = EffectiveExecutablePath();
  std::shared_ptr<ToolProcess> process;
  auto output = std::make_shared<LineBuffer>();
  try {
    process = ToolProcess::Start(ToolProcessStart{.Program = path,
                                                  .Arguments = {QStringLiteral("--version")},
                                                  .TimeLimit = options_.VersionTimeLimit},
                                 [output](ToolStream stream, const QString& line) {
                                   if (stream == ToolStream::Output) output->Append(line);
                                 });
  } catch (const ChildProcessException&) {
    co_return std::nullopt;
  }
  const int exit_code = co_await process->WaitForExitAsync(cancel);
  if (exit_code != 0 || process->TimedOut()) co_return std::nullopt;
  co_return output->Text().trimmed();
}

QCoro::Task<std::pair<bool, std::optional<QString>>> HarrowmintService::VerifyExecutableAsync(
    CancellationToken cancel) {
  try {
    auto errors = std::make_shared<LineBuffer>();
    std::shared_ptr<ToolProcess> process;
    try {
      process = ToolProcess::Start(ToolProcessStart{.Program = default_executable_path_,
                                                    .Arguments = {QStringLiteral("--version")},
                                                    .TimeLimit = options_.VersionTimeLimit},
                                   [errors](ToolStream stream, const QString& line) {
                                     if (stream == ToolStream::Error) errors->Append(line);
                                   });
    } catch (const ChildProcessException&) {
      co_return std::pair{false, std::optional<QString>(QStringLiteral("Failed to start process"))};
    }
    const int exit_code = co_await process->WaitForExitAsync(cancel);
    if (process->TimedOut()) {
      co_return std::pair{false, std::optional<QString>(
                                     QStringLiteral("The version command did not finish in time"))};
    }
    if (exit_code != 0) {
      QString message = errors->Text().trimmed();
      if (message.isEmpty()) message = QStringLiteral("Exit code ") + QString::number(exit_code);
      co_return std::pair{false, std::optional<QString>(message)};
    }
    co_return std::pair{true, std::optional<QString>()};
  } catch (...) {
    co_return std::pair{false, std::optional<QString>(ExceptionMessage(std::current_exception()))};
  }
}

QCoro::Task<> HarrowmintService::CheckForUpdatesAsync(CancellationToken cancel) {
  if (State().Is<HState::NotInstalledState>()) co_return;
  const HarrowmintState previous = State().Unwrapped();
  std::optional<QString> failure;
  try {
    const QUrl url = ReleaseFileUrl(QStringLiteral("manifest.json"));
    if (!IsTrustedReleaseAddress(url)) {
      throw Exception(QStringLiteral("The release address must use https."));
    }
    if (!http_) throw InvalidOperationException(QStringLiteral("No HTTP client"));
    HttpRequest request;
    request.Url = url;
    Result<HttpResponse> response = co_await http_->SendAsync(std::move(request), cancel);
    cancel.ThrowIfCancellationRequested();
    if (!response.IsOk()) throw Exception(response.Error().Message);
    if (!response.Value().IsSuccess()) co_return;
    const QByteArray& body = response.Value().Body;
    const nlohmann::json manifest =
        json::TryParse(body).value_or(nlohmann::json(nlohmann::json::value_t::discarded));
    if (manifest.is_discarded())
      throw FormatException(QStringLiteral("The release manifest is not valid JSON."));
    if (!manifest.is_object() || !manifest.contains("version")) {
      throw FormatException(QStringLiteral("The release manifest has no \"version\"."));
    }
    if (!manifest["version"].is_string()) {
      throw FormatException(QStringLiteral("The release manifest's \"version\" is not a string."));
    }
    const QString latest = QString::fromStdString(manifest["version"].get<std::string>()).trimmed();
    const std::optional<QString> installed = co_await InstalledVersionAsync();
    if (!latest.isEmpty() && (!installed || installed->compare(latest, Qt::CaseInsensitive) != 0)) {
      SetState(HState::UpdateAvailable{installed.value_or(QStringLiteral("unknown")), latest});
    }
  } catch (...) {
    failure = ExceptionMessage(std::current_exception());
  }
  if (failure) SetState(HState::ErrorOver(*failure, previous));
}

QCoro::Task<> HarrowmintService::InstallOrUpdateAsync(CancellationToken cancel) {
  const HarrowmintState previous = State().Unwrapped();
  if (ExecutableExists()) {
    co_await SelfUpdateAsync(previous, cancel);
  } else {
    co_await FreshInstallAsync(previous, cancel);
  }
}

QCoro::Task<> HarrowmintService::FreshInstallAsync(HarrowmintState previous,
                                                   CancellationToken cancel) {
  const QString download_path = default_executable_path_ + QStringLiteral(".download");
  SetState(HState::Downloading{QStringLiteral("Downloading..."), 0});
  std::optional<QString> failure;
  try {
    if (!QDir().mkpath(install_directory_)) {
      throw Exception(QStringLiteral("Could not create the folder %1").arg(install_directory_));
    }
    // The manifest names the executable's SHA-256; nothing downloaded runs before it matches.
    const QUrl manifest_url = ReleaseFileUrl(QStringLiteral("manifest.json"));
    if (!IsTrustedReleaseAddress(manifest_url)) {
      throw Exception(QStringLiteral("The release address must use https."));
    }
    if (!http_) throw InvalidOperationException(QStringLiteral("No HTTP client"));
    HttpRequest request;
    request.Url = manifest_url;
    Result<HttpResponse> response = co_await http_->SendAsync(std::move(request), cancel);
    cancel.ThrowIfCancellationRequested();
    if (!response.IsOk()) throw Exception(response.Error().Message);
    if (!response.Value().IsSuccess()) {
      throw Exception(QStringLiteral("Response status code does not indicate success: %1.")
                          .arg(response.Value().StatusCode));
    }
    const QByteArray& body = response.Value().Body;
    const nlohmann::json manifest =
        json::TryParse(body).value_or(nlohmann::json(nlohmann::json::value_t::discarded));
    if (!manifest.is_object() || !manifest.contains("sha256") || !manifest["sha256"].is_string()) {
      throw FormatException(
          QStringLiteral("The release manifest gives no SHA-256 of the executable."));
    }
    const QByteArray expected =
        QByteArray::fromStdString(manifest["sha256"].get<std::string>()).trimmed().toLower();

    auto report_progress = [this](qint64 written, std::optional<qint64> total) {
      if (total && *total > 0) {
        SetState(HState::Downloading{QStringLiteral("Downloading..."),
                                     static_cast<double>(written) / static_cast<double>(*total)});
      }
    };
    const QByteArray actual = co_await DownloadReleaseFileAsync(
        ReleaseFileUrl(kExecutableName), download_path, std::move(report_progress), cancel);
    if (actual != expected) {
      QFile::remove(download_path);
      SetState(HState::ErrorOver(
          QStringLiteral("Installation failed: The downloaded file does not match the SHA-256 "
                         "of the release manifest"),
          previous));
      co_return;
    }
    QFile::remove(default_executable_path_);
    if (!QFile::rename(download_path, default_executable_path_)) {
      throw Exception(
          QStringLiteral("Could not put the executable at %1").arg(default_executable_path_));
    }
    EnsureExecutable(default_executable_path_);
    SetState(HState::Downloading{QStringLiteral("Verifying..."), 1});
    const auto [verified, message] = co_await VerifyExecutableAsync(cancel);
    if (!verified) {
      QFile::remove(default_executable_path_);
      SetState(HState::ErrorOver(
          QStringLiteral("Installation failed: ") + message.value_or(QString()), previous));
      co_return;
    }
    // What is really at the effective path: a custom location without a file is not an
    // installation, whatever was downloaded to the default one.
    const HarrowmintState installed = co_await StateOfInstallationAsync();
    SetState(installed);
  } catch (...) {
    failure = ExceptionMessage(std::current_exception());
  }
  if (failure) {
    QFile::remove(download_path);
    SetState(HState::ErrorOver(QStringLiteral("Installation failed: ") + *failure, previous));
  }
}

namespace {

// What an update run has reported so far; written on the tool's thread.
struct UpdateRun {
  std::mutex mutex;
  bool ended = false;
  bool completed = false;
  std::optional<QString> new_version;
  // A status line "error": its message.
  std::optional<QString> error_message;
  // A status line that could not be used.
  std::optional<QString> failure;
  QString errors;
  // Exit code, or none when a status line ended the run first.
  std::shared_ptr<detail::CompletionState<std::optional<int>>> outcome =
      std::make_shared<detail::CompletionState<std::optional<int>>>();
};

QString JsonTypeName(const nlohmann::json& value) { return QString::fromUtf8(value.type_name()); }

}  // namespace

QCoro::Task<> HarrowmintService::SelfUpdateAsync(HarrowmintState previous,
                                                 CancellationToken cancel) {
  SetState(HState::Downloading{QStringLiteral("Checking for updates..."), 0});
  auto run = std::make_shared<UpdateRun>();
  std::shared_ptr<ToolProcess> process;
  bool cancelled = false;
  std::optional<QString> failure;
  try {
    // Runs with run->mutex held.
    auto handle_line = [this, run](ToolStream stream, const QString& line) {
      if (stream == ToolStream::Error) {
        run->errors += line + u'\n';
        return;
      }
      if (run->ended || line.trimmed().isEmpty()) return;
      const QByteArray bytes = line.toUtf8();
      const nlohmann::json status =
          json::TryParse(bytes).value_or(nlohmann::json(nlohmann::json::value_t::discarded));
      if (status.is_discarded() || !status.is_object() || !status.contains("status")) return;
      auto end_with = [&run](std::optional<QString>& slot, QString message) {
        slot = std::move(message);
        run->ended = true;
      };
      const nlohmann::json& value = status["status"];
      if (!value.is_string()) {
        end_with(run->failure, QStringLiteral("The status is a JSON ") + JsonTypeName(value) +
                                   QStringLiteral(", not a string."));
        return;
      }
      const std::string name = value.get<std::string>();
      if (name == "checking") {
        SetState(HState::Downloading{QStringLiteral("Checking for updates..."), 0});
      } else if (name == "downloading") {
        double progress = 0;
        if (status.contains("progress")) {
          if (!status["progress"].is_number()) {
            end_with(run->failure, QStringLiteral("The progress is a JSON ") +
                                       JsonTypeName(status["progress"]) +
                                       QStringLiteral(", not a number."));
            return;
          }
          progress = status["progress"].get<double>();
        }
        SetState(HState::Downloading{QStringLiteral("Downloading..."), progress});
      } else if (name == "installing") {
        SetState(HState::Downloading{QStringLiteral("Installing..."), 1});
      } else if (name == "up-to-date" || name == "complete") {
        if (status.contains("version") && !status["version"].is_null()) {
          if (!status["version"].is_string()) {
            end_with(run->failure, QStringLiteral("The version is a JSON ") +
                                       JsonTypeName(status["version"]) +
                                       QStringLiteral(", not a string."));
            return;
          }
          run->new_version = QString::fromStdString(status["version"].get<std::string>());
        }
        run->completed = true;
      } else if (name == "error") {
        QString message = QStringLiteral("Unknown error");
        if (status.contains("message") && !status["message"].is_null()) {
          if (!status["message"].is_string()) {
            end_with(run->failure, QStringLiteral("The message is a JSON ") +
                                       JsonTypeName(status["message"]) +
                                       QStringLiteral(", not a string."));
            return;
          }
          message = QString::fromStdString(status["message"].get<std::string>());
        }
        end_with(run->error_message, message);
      }
    };
    auto on_line = [run, handle_line](ToolStream stream, const QString& line) {
      bool ended_now = false;
      {
        std::lock_guard lock(run->mutex);
        const bool ended_before = run->ended;
        handle_line(stream, line);
        ended_now = !ended_before && run->ended;
      }
      // Outside the lock: the waiter may resume right here.
      if (ended_now) run->outcome->Complete(std::optional<int>());
    };
    process = ToolProcess::Start(
        ToolProcessStart{.Program = EffectiveExecutablePath(),
                         .Arguments = {QStringLiteral("update")}},
        on_line, [run](int exit_code) { run->outcome->Complete(std::optional<int>(exit_code)); });

    auto registration = cancel.Register(
        [run] { run->outcome->Complete(std::make_exception_ptr(OperationCancelledException())); });
    const std::optional<int> exit_code =
        co_await detail::CompletionAwaiter<std::optional<int>>(run->outcome);
    registration.Dispose();
    // Nothing the tool prints from here on changes the state.
    process->DetachHandlers();

    std::optional<QString> new_version;
    {
      std::lock_guard lock(run->mutex);
      if (run->error_message) {
        SetState(
            HState::ErrorOver(QStringLiteral("Update failed: ") + *run->error_message, previous));
        co_return;
      }
      if (run->failure) throw FormatException(*run->failure);
      if (!run->completed && exit_code && *exit_code != 0) {
        SetState(
            HState::ErrorOver(QStringLiteral("Update failed: ") + run->errors.trimmed(), previous));
        co_return;
      }
      if (run->completed) new_version = run->new_version;
    }

    if (new_version) {
      SetState(HState::Downloading{QStringLiteral("Finalizing update..."), 1});
      const QString wanted = RemoveLeadingV(*new_version);
      const auto began = std::chrono::steady_clock::now();
      while (std::chrono::steady_clock::now() - began < options_.FinalizeWindow) {
        cancel.ThrowIfCancellationRequested();
        co_await Delay(options_.FinalizePoll, cancel);
        const std::optional<QString> reported = co_await GetVersionFromExecutableAsync(cancel);
        if (reported && reported->contains(wanted)) {
          QDir().mkpath(install_directory_);
          WriteUtf8File(VersionFilePath(), wanted);
          break;
        }
      }
    }
    const std::optional<QString> version = co_await InstalledVersionAsync();
    SetState(HState::InstalledState{version});
  } catch (const OperationCancelledException&) {
    cancelled = true;
  } catch (...) {
    failure = ExceptionMessage(std::current_exception());
  }
  if (process) process->DetachHandlers();
  if (cancelled) {
    SetState(previous);
    throw OperationCancelledException();
  }
  if (failure) SetState(HState::ErrorOver(QStringLiteral("Update failed: ") + *failure, previous));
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
    } catch (const OperationCancelledException&) {
      stop_tool = true;
    }
    guard.process->DetachHandlers();
    if (stop_tool) {
      // The tool must be gone before its output folder goes, or it could write bank data
      // into a folder made again in its place.
      guard.process->RequestStop(options_.StopGrace);
      co_await guard.process->WaitForExitAsync();
      throw OperationCancelledException();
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
      } catch (const FormatException& error) {
        throw FormatException(name + QStringLiteral(": ") + error.Message());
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
      const std::optional<QString> version = co_await InstalledVersionAsync();
      SetState(HState::InstalledState{version});
    }
    result = SyncResult{
        !failed, std::move(rows),
        failed ? std::optional<QString>(QStringLiteral("Harrowmint failed")) : std::nullopt,
        output};
  } catch (const OperationCancelledException&) {
    cancelled = true;
  } catch (...) {
    failure = ExceptionMessage(std::current_exception());
  }
  if (cancelled) {
    SetState(HState::InstalledState{GetInstalledVersion()});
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
  if (State().Is<HState::Syncing>()) SetState(HState::InstalledState{GetInstalledVersion()});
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
  } catch (const OperationCancelledException&) {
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
  } catch (const OperationCancelledException&) {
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
    throw ArgumentException(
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
