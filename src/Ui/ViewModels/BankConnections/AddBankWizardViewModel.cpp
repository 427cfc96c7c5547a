#include "Ui/ViewModels/BankConnections/AddBankWizardViewModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <atomic>
#include <functional>
#include <mutex>
#include <utility>

#include "Common/CapturedProcess.h"
#include "Common/Exceptions.h"

namespace quintavel {

namespace {

const QString kBankIdMessage = QStringLiteral("A bank ID cannot contain \"/\", \"\\\" or \"..\".");

bool IsBlank(const QString& text) { return text.trimmed().isEmpty(); }
bool IsBlank(const std::optional<QString>& text) { return !text || IsBlank(*text); }

QString NewGuidText() { return QUuid::createUuid().toString(QUuid::Id128); }

// Writes a file only this user can read: 0600 from its creation on, so no other user ever sees
// its content. `replace` removes a file already there first.
void WritePrivateFile(const QString& path, const QByteArray& bytes, bool replace) {
  if (replace && QFileInfo::exists(path) && !QFile::remove(path)) {
    throw Exception(QStringLiteral("Could not replace %1").arg(path));
  }
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    throw Exception(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
  }
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    const QString reason = file.errorString();
    file.close();
    QFile::remove(path);
    throw Exception(QStringLiteral("Could not write %1: %2").arg(path, reason));
  }
}

void MakePrivateFolder(const QString& path) {
  if (!QDir().mkdir(path,
                    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
    throw Exception(QStringLiteral("Could not create the folder %1").arg(path));
  }
}

// Removes a file when the run that wrote it ends, however it ends.
class FileRemover {
 public:
  FileRemover() = default;
  FileRemover(const FileRemover&) = delete;
  FileRemover& operator=(const FileRemover&) = delete;
  ~FileRemover() { Remove(); }
  void Set(QString path) { path_ = std::move(path); }
  void Remove() {
    if (!path_.isEmpty()) QFile::remove(path_);
    path_.clear();
  }

 private:
  QString path_;
};

// Carries the lines a companion-tool run prints, from the service's thread to the UI thread, in
// batches: one posted call takes every line that arrived meanwhile.
class LinePump : public std::enable_shared_from_this<LinePump> {
 public:
  using Deliver = std::function<void(const QStringList&)>;

  LinePump(QObject* owner, Deliver deliver) : owner_(owner), deliver_(std::move(deliver)) {}

  IHarrowmintService::LineSink Sink() {
    std::weak_ptr<LinePump> weak = weak_from_this();
    return [weak](const QString& line) {
      if (auto self = weak.lock()) self->Push(line);
    };
  }

  // On the UI thread: delivers what has arrived.
  void Flush() {
    QStringList lines;
    {
      std::lock_guard lock(mutex_);
      lines.swap(pending_);
      posted_ = false;
    }
    if (lines.isEmpty() || detached_ || !owner_) return;
    deliver_(lines);
  }
  // No line is delivered any more.
  void Detach() {
    detached_ = true;
    std::lock_guard lock(mutex_);
    pending_.clear();
  }

 private:
  void Push(const QString& line) {
    if (detached_) return;
    bool post = false;
    {
      std::lock_guard lock(mutex_);
      pending_.push_back(line);
      post = !posted_;
      posted_ = true;
    }
    if (!post) return;
    // The application object outlives every run; the owner is checked on the UI thread.
    std::shared_ptr<LinePump> self = shared_from_this();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [self] { self->Flush(); }, Qt::QueuedConnection);
  }

  QPointer<QObject> owner_;
  Deliver deliver_;
  std::mutex mutex_;
  QStringList pending_;
  bool posted_ = false;
  std::atomic<bool> detached_ = false;
};

}  // namespace

AddBankWizardViewModel::AddBankWizardViewModel(std::shared_ptr<IHarrowmintService> service,
                                               QObject* parent)
    : ViewModelBase(parent),
      service_(std::move(service)),
      teach_status_(QStringLiteral("Running teach session...")),
      llm_presets_(new ValueListModel<LlmPreset>(
          {{"name", [](const LlmPreset& preset) { return QVariant(preset.Name); }},
           {"commandTemplate",
            [](const LlmPreset& preset) { return QVariant(preset.CommandTemplate); }},
           {"tooltip",
            [](const LlmPreset& preset) { return QVariant(preset.Tooltip.value_or(QString())); }}},
          this)),
      environment_variables_(
          new ObjectList<EnvironmentVariableEntry>(ObjectListModel::Ownership::Owning, this)) {
  llm_presets_->Reset(LlmPreset::Defaults());
  selected_llm_preset_ = llm_presets_->At(0);
  custom_llm_command_ = selected_llm_preset_->CommandTemplate;
}

AddBankWizardViewModel::~AddBankWizardViewModel() {
  // The runs hold the bank's login (the test's variables, the browser of a teach session): they
  // do not outlive the wizard.
  if (run_test_command_) run_test_command_->Cancel();
  if (start_recording_command_) start_recording_command_->Cancel();
  if (run_llm_command_) run_llm_command_->Cancel();
  Cleanup();
}

// ---- steps and navigation ----

void AddBankWizardViewModel::SetCurrentStep(AddBankWizardStep step) {
  if (current_step_ == step) return;
  emit PropertyChanging(QStringLiteral("CurrentStep"));
  current_step_ = std::move(step);
  emit PropertyChanged(QStringLiteral("CurrentStep"));
  for (const char* name :
       {"CanGoBack", "CanGoNext", "CurrentStepNumber", "NextButtonText", "StepDescription",
        "IsStep1", "IsStep2", "IsStep3", "IsStep4", "IsStep5"}) {
    OnPropertyChanged(QString::fromLatin1(name));
  }
}

bool AddBankWizardViewModel::CanGoBack() const { return IsStep2() || IsStep3() || IsStep4(); }

bool AddBankWizardViewModel::CanGoNext() const {
  switch (CurrentStepNumber()) {
    case 1:
      return !IsBlank(bank_name_) && !IsBlank(bank_id_) && IsUsableBankId(bank_id_);
    case 2:
      return !IsBlank(prompt_content_);
    case 3:
      return !IsBlank(llm_response_);
    case 4:
      return test_succeeded_;
    default:
      return true;
  }
}

QString AddBankWizardViewModel::NextButtonText() const {
  switch (CurrentStepNumber()) {
    case 4:
      return QStringLiteral("Approve & Install");
    case 5:
      return QStringLiteral("Done");
    default:
      return QStringLiteral("Next");
  }
}

QCoro::Task<> AddBankWizardViewModel::GoNextAsync(CancellationToken cancel) {
  SetErrorMessage(std::nullopt);
  switch (CurrentStepNumber()) {
    case 1:
      // A typed id names a file: one that could leave the scripts folder goes no further.
      if (!IsUsableBankId(bank_id_)) {
        CheckBankId();
        co_return;
      }
      SetCurrentStep(AddBankWizardStep::RecordInteraction{bank_id_});
      break;
    case 2:
      if (!IsBlank(prompt_content_)) {
        SetCurrentStep(AddBankWizardStep::GenerateScript{*prompt_content_});
      }
      break;
    case 3:
      RebuildEnvironmentVariables();
      SetCurrentStep(AddBankWizardStep::TestScraper{llm_response_});
      break;
    case 4:
      if (test_succeeded_) {
        QCoro::Task<> install = InstallScriptAsync(cancel);
        co_await WhileAlive(std::move(install));
      }
      break;
    default:
      emit CloseRequested();
      break;
  }
}

void AddBankWizardViewModel::GoBack() {
  SetErrorMessage(std::nullopt);
  switch (CurrentStepNumber()) {
    case 2:
      SetCurrentStep(AddBankWizardStep::EnterBankName{});
      break;
    case 3:
      SetCurrentStep(AddBankWizardStep::RecordInteraction{bank_id_});
      break;
    case 4:
      StopTest();
      SetCurrentStep(AddBankWizardStep::GenerateScript{prompt_content_.value_or(QString())});
      SetTestSucceeded(false);
      SetTestOutput(std::nullopt);
      break;
    default:
      break;
  }
}

void AddBankWizardViewModel::Cancel() {
  if (run_test_command_) run_test_command_->Cancel();
  if (start_recording_command_) start_recording_command_->Cancel();
  if (run_llm_command_) run_llm_command_->Cancel();
  Cleanup();
  emit CloseRequested();
}

void AddBankWizardViewModel::Cleanup() {
  for (const QString& folder : std::as_const(scratch_folders_)) {
    QDir(folder).removeRecursively();
  }
  scratch_folders_.clear();
}

QString AddBankWizardViewModel::GenerateBankId(const QString& name) {
  static const QRegularExpression kWhiteSpace(QStringLiteral("\\s+"));
  return name.trimmed().toLower().replace(kWhiteSpace, QStringLiteral("-"));
}

bool AddBankWizardViewModel::IsUsableBankId(const QString& id) {
  return IHarrowmintService::IsSafeScriptName(id);
}

// ---- step 1 ----

void AddBankWizardViewModel::SetBankName(QString name) {
  if (!SetProperty(bank_name_, std::move(name), QStringLiteral("BankName"),
                   {QStringLiteral("CanGoNext")})) {
    return;
  }
  if (!bank_id_manually_edited_) SetBankId(GenerateBankId(bank_name_));
}

void AddBankWizardViewModel::SetBankId(QString id) {
  if (id == bank_id_) return;
  if (!bank_id_manually_edited_ && id != GenerateBankId(bank_name_)) {
    SetBankIdManuallyEdited(true);
  }
  SetProperty(bank_id_, std::move(id), QStringLiteral("BankId"), {QStringLiteral("CanGoNext")});
  CheckBankId();
}

void AddBankWizardViewModel::SetBankIdManuallyEdited(bool edited) {
  SetProperty(bank_id_manually_edited_, edited, QStringLiteral("BankIdManuallyEdited"));
}

void AddBankWizardViewModel::CheckBankId() {
  if (!IsBlank(bank_id_) && !IsUsableBankId(bank_id_)) {
    SetErrorMessage(kBankIdMessage);
  } else if (error_message_ == kBankIdMessage) {
    SetErrorMessage(std::nullopt);
  }
}

// ---- step 2 ----

QString AddBankWizardViewModel::RecordingButtonText() const {
  return is_recording_ ? QStringLiteral("Teaching...") : QStringLiteral("Begin Teach Session");
}

void AddBankWizardViewModel::SetIsRecording(bool recording) {
  SetProperty(is_recording_, recording, QStringLiteral("IsRecording"),
              {QStringLiteral("RecordingButtonText")});
}

void AddBankWizardViewModel::SetShowDebugInfo(bool show) {
  SetProperty(show_debug_info_, show, QStringLiteral("ShowDebugInfo"));
}

void AddBankWizardViewModel::SetTeachStatus(QString status) {
  SetProperty(teach_status_, std::move(status), QStringLiteral("TeachStatus"));
}

void AddBankWizardViewModel::SetTeachOutput(QString output) {
  SetProperty(teach_output_, std::move(output), QStringLiteral("TeachOutput"));
}

void AddBankWizardViewModel::SetRecordingError(std::optional<QString> error) {
  SetProperty(recording_error_, std::move(error), QStringLiteral("RecordingError"));
}

void AddBankWizardViewModel::SetPromptContent(std::optional<QString> prompt) {
  SetProperty(prompt_content_, std::move(prompt), QStringLiteral("PromptContent"),
              {QStringLiteral("CanGoNext")});
}

QString AddBankWizardViewModel::MakeScratchFolder() {
  const QString path = QDir(QDir::tempPath()).filePath(kScratchFolderPrefix + NewGuidText());
  MakePrivateFolder(path);
  scratch_folders_.push_back(path);
  scratch_folder_ = path;
  return path;
}

void AddBankWizardViewModel::OnTeachLines(const QStringList& lines) {
  QString output = teach_output_;
  std::optional<QString> status;
  for (const QString& line : lines) {
    output += line;
    output += u'\n';
    if (line.contains(QStringLiteral("Playwright browsers not installed."))) {
      status = QStringLiteral("Downloading browser components. This may take a few minutes.");
    } else if (line.contains(QStringLiteral("Opening browser"))) {
      status = QStringLiteral("Opening browser...");
    }
  }
  SetTeachOutput(std::move(output));
  if (status) SetTeachStatus(*status);
}

QCoro::Task<> AddBankWizardViewModel::StartRecordingAsync(CancellationToken cancel) {
  if (IsBlank(bank_id_) || !IsUsableBankId(bank_id_)) co_return;
  const QString bank_id = bank_id_;
  const CancellationToken lifetime = LifetimeToken();
  SetIsRecording(true);
  SetRecordingError(std::nullopt);
  SetTeachOutput(QString());
  SetTeachStatus(QStringLiteral("Running teach session..."));
  auto pump =
      std::make_shared<LinePump>(this, [this](const QStringList& lines) { OnTeachLines(lines); });
  TeachResult result;
  bool cancelled = false;
  std::optional<QString> failure;
  try {
    const QString folder = MakeScratchFolder();
    const QString prompt_path = QDir(folder).filePath(bank_id + QStringLiteral("-prompt.md"));
    QCoro::Task<TeachResult> teach =
        service_->TeachAsync(bank_id, prompt_path, show_debug_info_, pump->Sink(), cancel);
    result = co_await WhileAlive(std::move(teach));
  } catch (const OperationCancelled&) {
    if (lifetime.IsCancellationRequested()) throw;
    cancelled = true;
  } catch (...) {
    failure = ExceptionMessage(std::current_exception());
  }
  // The service answers a stopped run with a result of its own; the wizard's cancel is its.
  if (cancel.IsCancellationRequested()) cancelled = true;
  if (cancelled) {
    pump->Detach();
    SetRecordingError(QStringLiteral("Recording was cancelled"));
  } else {
    pump->Flush();
    if (failure) {
      SetRecordingError(*failure);
    } else if (result.Success && result.PromptContent && !result.PromptContent->isEmpty()) {
      SetPromptContent(*result.PromptContent);
      OnPropertyChanged(QStringLiteral("CanGoNext"));
    } else {
      SetRecordingError(
          result.ErrorMessage.value_or(QStringLiteral("Failed to capture browser interaction")));
    }
  }
  SetIsRecording(false);
}

void AddBankWizardViewModel::SkipRecording() {
  SetPromptContent(QString());
  SetCurrentStep(AddBankWizardStep::GenerateScript{QString()});
}

// ---- step 3 ----

void AddBankWizardViewModel::SetSelectedLlmPreset(std::optional<LlmPreset> preset) {
  if (!SetProperty(selected_llm_preset_, std::move(preset),
                   QStringLiteral("SelectedLlmPresetIndex"))) {
    return;
  }
  if (selected_llm_preset_) SetCustomLlmCommand(selected_llm_preset_->CommandTemplate);
}

int AddBankWizardViewModel::SelectedLlmPresetIndex() const {
  if (!selected_llm_preset_) return -1;
  const std::vector<LlmPreset>& presets = llm_presets_->Rows();
  for (std::size_t i = 0; i < presets.size(); ++i) {
    if (presets[i] == *selected_llm_preset_) return static_cast<int>(i);
  }
  return -1;
}

void AddBankWizardViewModel::SetSelectedLlmPresetIndex(int index) {
  if (index < 0 || index >= llm_presets_->rowCount()) {
    SetSelectedLlmPreset(std::nullopt);
  } else {
    SetSelectedLlmPreset(llm_presets_->At(index));
  }
}

void AddBankWizardViewModel::SetCustomLlmCommand(QString command) {
  SetProperty(custom_llm_command_, std::move(command), QStringLiteral("CustomLlmCommand"));
}

void AddBankWizardViewModel::SetShowAdvancedLlmOptions(bool show) {
  SetProperty(show_advanced_llm_options_, show, QStringLiteral("ShowAdvancedLlmOptions"));
}

void AddBankWizardViewModel::SetIsRunningLlm(bool running) {
  SetProperty(is_running_llm_, running, QStringLiteral("IsRunningLlm"));
}

void AddBankWizardViewModel::SetLlmResponse(QString response) {
  SetProperty(llm_response_, std::move(response), QStringLiteral("LlmResponse"),
              {QStringLiteral("CanGoNext")});
}

QString AddBankWizardViewModel::LoginShell() {
  const QString shell = qEnvironmentVariable("SHELL");
  return shell.isEmpty() ? QStringLiteral("/bin/sh") : shell;
}

QString AddBankWizardViewModel::BuildLlmShellText(const QString& command,
                                                  const QString& prompt_file,
                                                  const QString& shell) {
  // The path is one word to the shell whatever the temporary folder's name holds: in double
  // quotes when nothing in it is special there, else in single quotes.
  static const QRegularExpression kSpecialInDoubleQuotes(QStringLiteral("[\"$`\\\\!]"));
  QString quoted;
  if (!prompt_file.contains(kSpecialInDoubleQuotes)) {
    quoted = u'"' + prompt_file + u'"';
  } else {
    QString escaped = prompt_file;
    escaped.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
    quoted = u'\'' + escaped + u'\'';
  }
  const QString placeholder = QStringLiteral("{prompt_file}");
  QString text;
  if (command.contains(placeholder)) {
    text = command;
    text.replace(placeholder, quoted);
  } else {
    text = QStringLiteral("cat ") + quoted + QStringLiteral(" | ") + command;
  }
  if (shell.endsWith(QStringLiteral("zsh"))) {
    text.prepend(QStringLiteral(". ~/.zshrc >/dev/null 2>&1; "));
  } else if (shell.endsWith(QStringLiteral("bash"))) {
    text.prepend(QStringLiteral(". ~/.bashrc >/dev/null 2>&1; "));
  }
  return text;
}

QCoro::Task<> AddBankWizardViewModel::RunLlmCommandAsync(CancellationToken cancel) {
  if (IsBlank(prompt_content_)) {
    SetErrorMessage(QStringLiteral("Prompt is empty"));
    co_return;
  }
  const QString command = custom_llm_command_;
  if (IsBlank(command)) {
    SetErrorMessage(QStringLiteral("Command template is empty"));
    co_return;
  }
  const CancellationToken lifetime = LifetimeToken();
  const QByteArray prompt = prompt_content_.value_or(QString()).toUtf8();
  SetIsRunningLlm(true);
  SetErrorMessage(std::nullopt);
  FileRemover prompt_file;
  CapturedProcessOutput output;
  bool cancelled = false;
  std::optional<QString> failure;
  try {
    const QString path =
        QDir(QDir::tempPath()).filePath(kPromptFilePrefix + NewGuidText() + QStringLiteral(".md"));
    WritePrivateFile(path, prompt, /*replace=*/false);
    prompt_file.Set(path);
    const QString shell = LoginShell();
    const QStringList arguments{QStringLiteral("-lc"), BuildLlmShellText(command, path, shell)};
    QCoro::Task<CapturedProcessOutput> run = RunCapturedProcessAsync(shell, arguments, cancel);
    output = co_await WhileAlive(std::move(run));
  } catch (const ProcessStartException&) {
    failure = QStringLiteral("Failed to start LLM command");
  } catch (const OperationCancelled&) {
    if (lifetime.IsCancellationRequested()) throw;
    cancelled = true;
  } catch (...) {
    failure = ExceptionMessage(std::current_exception());
  }
  prompt_file.Remove();
  if (cancelled) {
    SetErrorMessage(QStringLiteral("Command was cancelled"));
  } else if (failure) {
    SetErrorMessage(*failure);
  } else {
    const QString response = QString::fromUtf8(output.StandardOutput);
    if (!IsBlank(response)) {
      SetLlmResponse(response);
    } else {
      SetErrorMessage(QStringLiteral("LLM command failed: ") +
                      QString::fromUtf8(output.StandardError));
    }
  }
  SetIsRunningLlm(false);
}

// ---- step 4 ----

QString AddBankWizardViewModel::TestResultText() const {
  return test_succeeded_ ? QStringLiteral("Test Passed!") : QStringLiteral("Test Failed");
}

void AddBankWizardViewModel::SetIsTesting(bool testing) {
  SetProperty(is_testing_, testing, QStringLiteral("IsTesting"), {QStringLiteral("CanGoBack")});
}

void AddBankWizardViewModel::SetTestOutput(std::optional<QString> output) {
  SetProperty(test_output_, std::move(output), QStringLiteral("TestOutput"));
}

void AddBankWizardViewModel::SetTestSucceeded(bool succeeded) {
  SetProperty(test_succeeded_, succeeded, QStringLiteral("TestSucceeded"),
              {QStringLiteral("CanGoNext"), QStringLiteral("TestResultText")});
}

void AddBankWizardViewModel::SetFeedbackNotes(QString notes) {
  SetProperty(feedback_notes_, std::move(notes), QStringLiteral("FeedbackNotes"));
}

QStringList AddBankWizardViewModel::ExtractEnvVarNames(const QString& script) {
  static const QRegularExpression kEnv(QStringLiteral("Env\\(\"([^\"]+)\"\\)"));
  QStringList names;
  QSet<QString> seen;
  for (const QRegularExpressionMatch& match : kEnv.globalMatch(script)) {
    const QString name = match.captured(1);
    if (seen.contains(name)) continue;
    seen.insert(name);
    names.push_back(name);
  }
  return names;
}

void AddBankWizardViewModel::RebuildEnvironmentVariables() {
  // Of two rows with one name, the first one's value is kept.
  QHash<QString, QString> values;
  for (const EnvironmentVariableEntry* entry : environment_variables_->Typed()) {
    if (!values.contains(entry->Name())) values.insert(entry->Name(), entry->Value());
  }
  std::vector<EnvironmentVariableEntry*> rows;
  for (const QString& name : ExtractEnvVarNames(llm_response_)) {
    rows.push_back(new EnvironmentVariableEntry(name, values.value(name)));
  }
  environment_variables_->Reset(std::move(rows));
}

void AddBankWizardViewModel::AddEnvironmentVariable() {
  environment_variables_->Append(new EnvironmentVariableEntry());
}

void AddBankWizardViewModel::RemoveEnvironmentVariable(EnvironmentVariableEntry* entry) {
  if (entry) environment_variables_->Remove(entry);
}

void AddBankWizardViewModel::OnTestLines(const QStringList& lines) {
  QString output = test_output_.value_or(QString());
  for (const QString& line : lines) {
    output += line;
    output += u'\n';
  }
  SetTestOutput(std::move(output));
}

QCoro::Task<> AddBankWizardViewModel::TestScriptAsync(CancellationToken cancel) {
  if (IsBlank(llm_response_) || IsBlank(bank_id_) || !IsUsableBankId(bank_id_)) co_return;
  QStringList missing;
  QList<QPair<QString, QString>> variables;
  for (const EnvironmentVariableEntry* entry : environment_variables_->Typed()) {
    if (IsBlank(entry->Name())) continue;
    if (IsBlank(entry->Value())) {
      missing.push_back(entry->Name());
    } else {
      variables.push_back({entry->Name(), entry->Value()});
    }
  }
  if (!missing.isEmpty()) {
    SetErrorMessage(QStringLiteral("Set a value for ") + missing.join(QStringLiteral(", ")) +
                    QStringLiteral(" before running the test."));
    co_return;
  }
  const QString bank_id = bank_id_;
  const QString script = llm_response_;
  const CancellationToken lifetime = LifetimeToken();
  SetIsTesting(true);
  SetTestOutput(QString());
  SetTestSucceeded(false);
  SetErrorMessage(std::nullopt);
  auto pump =
      std::make_shared<LinePump>(this, [this](const QStringList& lines) { OnTestLines(lines); });
  RunScriptResult result;
  bool cancelled = false;
  std::optional<QString> failure;
  try {
    QString folder;
    if (!scratch_folder_) {
      folder = MakeScratchFolder();
    } else {
      folder = *scratch_folder_;
      if (!QFileInfo(folder).isDir()) {
        MakePrivateFolder(folder);
        if (!scratch_folders_.contains(folder)) scratch_folders_.push_back(folder);
      }
    }
    const QString script_path = QDir(folder).filePath(bank_id + QStringLiteral(".csx"));
    WritePrivateFile(script_path, script.toUtf8(), /*replace=*/true);
    QSet<QString> names;
    for (const auto& [name, value] : std::as_const(variables)) {
      if (names.contains(name)) {
        throw BadArgumentError(
            QStringLiteral("An item with the same key has already been added. Key: ") + name);
      }
      names.insert(name);
    }
    std::optional<QList<QPair<QString, QString>>> environment;
    if (!variables.isEmpty()) environment = variables;
    QCoro::Task<RunScriptResult> run =
        service_->RunScriptAsync(script_path, folder, pump->Sink(), environment, cancel);
    result = co_await WhileAlive(std::move(run));
  } catch (const OperationCancelled&) {
    if (lifetime.IsCancellationRequested()) throw;
    cancelled = true;
  } catch (...) {
    failure = ExceptionMessage(std::current_exception());
  }
  if (cancel.IsCancellationRequested()) cancelled = true;
  if (cancelled) {
    pump->Detach();
    SetTestSucceeded(false);
    SetErrorMessage(QStringLiteral("Test was cancelled"));
  } else {
    pump->Flush();
    if (failure) {
      SetErrorMessage(*failure);
    } else {
      SetTestSucceeded(result.Success);
      if (!result.Success) SetErrorMessage(result.ErrorMessage);
    }
  }
  SetIsTesting(false);
}

void AddBankWizardViewModel::StopTest() {
  if (run_test_command_) run_test_command_->Cancel();
}

void AddBankWizardViewModel::ProvideFeedback() {
  if (IsBlank(feedback_notes_)) return;
  QString prompt = prompt_content_.value_or(QString());
  prompt += QStringLiteral("\n\n---\n\n## Feedback from Previous Attempt\n\n");
  if (!IsBlank(test_output_)) {
    prompt += QStringLiteral("Test output:\n```\n") + *test_output_ +
              QStringLiteral("\n```\n\nFeedback: ") + feedback_notes_;
  } else {
    prompt += feedback_notes_;
  }
  SetPromptContent(prompt);
  SetCurrentStep(AddBankWizardStep::GenerateScript{prompt});
  SetTestSucceeded(false);
  SetTestOutput(std::nullopt);
  SetFeedbackNotes(QString());
}

QCoro::Task<> AddBankWizardViewModel::InstallScriptAsync(CancellationToken cancel) {
  if (IsBlank(llm_response_) || IsBlank(bank_id_)) co_return;
  const QString bank_id = bank_id_;
  const QString bank_name = bank_name_;
  const CancellationToken lifetime = LifetimeToken();
  SetErrorMessage(std::nullopt);
  QString path;
  std::optional<QString> failure;
  try {
    QCoro::Task<QString> save = service_->SaveScriptAsync(bank_id, llm_response_, cancel);
    path = co_await WhileAlive(std::move(save));
  } catch (const OperationCancelled& error) {
    if (lifetime.IsCancellationRequested()) throw;
    failure = ExceptionMessage(error);
  } catch (...) {
    failure = ExceptionMessage(std::current_exception());
  }
  if (failure) {
    SetErrorMessage(QStringLiteral("Failed to save script: ") + *failure);
    co_return;
  }
  const ScriptInfo script{bank_id, bank_name, QStringLiteral("Custom script"), path};
  SetCreatedScraper(script);
  SetCurrentStep(AddBankWizardStep::Complete{script});
}

void AddBankWizardViewModel::SetCreatedScraper(std::optional<ScriptInfo> script) {
  if (created_scraper_ == script) return;
  emit PropertyChanging(QStringLiteral("CreatedScraper"));
  created_scraper_ = std::move(script);
  emit PropertyChanged(QStringLiteral("CreatedScraper"));
}

void AddBankWizardViewModel::SetErrorMessage(std::optional<QString> message) {
  SetProperty(error_message_, std::move(message), QStringLiteral("ErrorMessage"));
}

// ---- commands ----

AsyncCommand* AddBankWizardViewModel::GoNextCommand() {
  return EnsureAsyncCommand(go_next_command_,
                            [this](CancellationToken cancel) { return GoNextAsync(cancel); });
}

Command* AddBankWizardViewModel::GoBackCommand() {
  return EnsureCommand(go_back_command_, [this] { GoBack(); });
}

Command* AddBankWizardViewModel::CancelCommand() {
  return EnsureCommand(cancel_command_, [this] { Cancel(); });
}

AsyncCommand* AddBankWizardViewModel::StartRecordingCommand() {
  return EnsureAsyncCommand(start_recording_command_, [this](CancellationToken cancel) {
    return StartRecordingAsync(cancel);
  });
}

Command* AddBankWizardViewModel::SkipRecordingCommand() {
  return EnsureCommand(skip_recording_command_, [this] { SkipRecording(); });
}

Command* AddBankWizardViewModel::CopyPromptToClipboardCommand() {
  return EnsureCommand(copy_prompt_command_, [this] { CopyPromptToClipboard(); });
}

AsyncCommand* AddBankWizardViewModel::RunLlmCommandCommand() {
  return EnsureAsyncCommand(
      run_llm_command_, [this](CancellationToken cancel) { return RunLlmCommandAsync(cancel); });
}

AsyncCommand* AddBankWizardViewModel::RunTestCommand() {
  return EnsureAsyncCommand(run_test_command_,
                            [this](CancellationToken cancel) { return RunTestAsync(cancel); });
}

Command* AddBankWizardViewModel::StopTestCommand() {
  return EnsureCommand(stop_test_command_, [this] { StopTest(); });
}

Command* AddBankWizardViewModel::AddEnvironmentVariableCommand() {
  return EnsureCommand(add_variable_command_, [this] { AddEnvironmentVariable(); });
}

Command* AddBankWizardViewModel::RemoveEnvironmentVariableCommand() {
  return EnsureCommand(remove_variable_command_, [this](const QVariant& parameter) {
    RemoveEnvironmentVariable(qobject_cast<EnvironmentVariableEntry*>(parameter.value<QObject*>()));
  });
}

Command* AddBankWizardViewModel::ProvideFeedbackCommand() {
  return EnsureCommand(provide_feedback_command_, [this] { ProvideFeedback(); });
}

}  // namespace quintavel
