#include "Infrastructure/Harrowmint/HarrowmintInstaller.h"

#include <qcoro/qcorofuture.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <nlohmann/json.hpp>

#include "Common/Exceptions.h"
#include "Common/TaskCompletionSource.h"
#include "Common/Tasks.h"
#include "Infrastructure/Harrowmint/HarrowmintToolText.h"
#include "Infrastructure/Harrowmint/ToolProcess.h"
#include "Infrastructure/Http/ReleaseDownload.h"
#include "Infrastructure/Json/JsonParse.h"
#include "Infrastructure/Platform/ReleasePlatform.h"
#include "Infrastructure/Security/ChildProcess.h"

namespace quintavel {

using HState = HarrowmintState;
using harrowmint::kExecutableName;
using harrowmint::LineBuffer;
using harrowmint::RemoveLeadingV;
using harrowmint::WriteUtf8File;

HarrowmintInstaller::HarrowmintInstaller(std::shared_ptr<IHttpClient> http,
                                         QString install_directory, QString default_executable_path,
                                         Options options, Host host)
    : http_(std::move(http)),
      install_directory_(std::move(install_directory)),
      default_executable_path_(std::move(default_executable_path)),
      options_(std::move(options)),
      host_(std::move(host)) {}

QString HarrowmintInstaller::GetPlatformIdentifier() { return ReleasePlatformIdentifier(); }

QString HarrowmintInstaller::VersionFilePath() const {
  return QDir(install_directory_).filePath(QStringLiteral("version.txt"));
}

QUrl HarrowmintInstaller::ReleaseFileUrl(const QString& file) const {
  QUrl url = options_.ReleaseFolder;
  QString path = url.path();
  if (!path.endsWith(u'/')) path += u'/';
  url.setPath(path + GetPlatformIdentifier() + u'/' + file);
  return url;
}

HarrowmintState HarrowmintInstaller::StateOfInstallation() const {
  const QString path = EffectiveExecutablePath();
  if (!QFileInfo(path).isFile()) return HState::NotInstalledState{};
  EnsureExecutable(path);
  return HState::InstalledState{GetInstalledVersion()};
}

void HarrowmintInstaller::EnsureExecutable(const QString& path) {
  const QString full = QFileInfo(path).absoluteFilePath();
  const QFileDevice::Permissions all_execute =
      QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
  const QFileDevice::Permissions bits = QFile::permissions(full);
  if ((bits & all_execute) != all_execute) QFile::setPermissions(full, bits | all_execute);
}

QCoro::Task<HarrowmintState> HarrowmintInstaller::StateOfInstallationAsync() const {
  QFuture<HarrowmintState> state = QtConcurrent::run([this] { return StateOfInstallation(); });
  co_return co_await state;
}

QCoro::Task<std::optional<QString>> HarrowmintInstaller::InstalledVersionAsync() const {
  QFuture<std::optional<QString>> version =
      QtConcurrent::run([this] { return GetInstalledVersion(); });
  co_return co_await version;
}

std::optional<QString> HarrowmintInstaller::GetInstalledVersion() const {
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

QCoro::Task<std::optional<QString>> HarrowmintInstaller::GetVersionFromExecutableAsync(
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

QCoro::Task<std::pair<bool, std::optional<QString>>> HarrowmintInstaller::VerifyExecutableAsync(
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

QCoro::Task<> HarrowmintInstaller::CheckForUpdatesAsync(CancellationToken cancel) {
  if (State().Is<HState::NotInstalledState>()) co_return;
  const HarrowmintState previous = State().Unwrapped();
  std::optional<QString> failure;
  try {
    const QUrl url = ReleaseFileUrl(QStringLiteral("manifest.json"));
    if (!IsTrustedReleaseAddress(url)) {
      throw Exception(QStringLiteral("The release address must use https."));
    }
    if (!http_) throw InvalidStateError(QStringLiteral("No HTTP client"));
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
      throw TextFormatError(QStringLiteral("The release manifest is not valid JSON."));
    if (!manifest.is_object() || !manifest.contains("version")) {
      throw TextFormatError(QStringLiteral("The release manifest has no \"version\"."));
    }
    if (!manifest["version"].is_string()) {
      throw TextFormatError(QStringLiteral("The release manifest's \"version\" is not a string."));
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

QCoro::Task<> HarrowmintInstaller::FreshInstallAsync(HarrowmintState previous,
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
    if (!http_) throw InvalidStateError(QStringLiteral("No HTTP client"));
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
      throw TextFormatError(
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

QCoro::Task<> HarrowmintInstaller::SelfUpdateAsync(HarrowmintState previous,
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
        [run] { run->outcome->Complete(std::make_exception_ptr(OperationCancelled())); });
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
      if (run->failure) throw TextFormatError(*run->failure);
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
  } catch (const OperationCancelled&) {
    cancelled = true;
  } catch (...) {
    failure = ExceptionMessage(std::current_exception());
  }
  if (process) process->DetachHandlers();
  if (cancelled) {
    SetState(previous);
    throw OperationCancelled();
  }
  if (failure) SetState(HState::ErrorOver(QStringLiteral("Update failed: ") + *failure, previous));
}

}  // namespace quintavel
