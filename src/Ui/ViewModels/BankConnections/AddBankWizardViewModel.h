#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QAbstractItemModel>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Contracts/IHarrowmintService.h"
#include "Application/ValueObjects/HarrowmintResults.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/Models/ValueListModel.h"
#include "Ui/ViewModels/BankConnections/AddBankWizardStep.h"
#include "Ui/ViewModels/BankConnections/EnvironmentVariableEntry.h"
#include "Ui/ViewModels/BankConnections/LlmPreset.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

// The add-bank wizard: names a new bank, records its login flow with the companion tool's teach
// command, turns the recorded prompt into a script (from a language-model command of the user's
// choosing, or pasted), test-runs the script and installs it among the tool's scripts.
//
// A host makes a new wizard for each opening and listens to CloseRequested; when it comes, the
// host calls Cleanup, takes CreatedScraper (set only by a successful installation) as the new
// bank and drops the wizard. Destroying the wizard also stops its running work and removes its
// scratch folders.
//
// Everything the wizard writes (its scratch folders, the script under test, the prompt file of a
// language-model run) is private to the user: folders 0700, files 0600.
class AddBankWizardViewModel final : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The add-bank wizard is made by the bank connections screen")
  Q_PROPERTY(int currentStepNumber READ CurrentStepNumber NOTIFY currentStepNumberChanged FINAL)
  Q_PROPERTY(QString stepDescription READ StepDescription NOTIFY stepDescriptionChanged FINAL)
  Q_PROPERTY(bool isStep1 READ IsStep1 NOTIFY isStep1Changed FINAL)
  Q_PROPERTY(bool isStep2 READ IsStep2 NOTIFY isStep2Changed FINAL)
  Q_PROPERTY(bool isStep3 READ IsStep3 NOTIFY isStep3Changed FINAL)
  Q_PROPERTY(bool isStep4 READ IsStep4 NOTIFY isStep4Changed FINAL)
  Q_PROPERTY(bool isStep5 READ IsStep5 NOTIFY isStep5Changed FINAL)
  Q_PROPERTY(bool canGoBack READ CanGoBack NOTIFY canGoBackChanged FINAL)
  Q_PROPERTY(bool canGoNext READ CanGoNext NOTIFY canGoNextChanged FINAL)
  Q_PROPERTY(QString nextButtonText READ NextButtonText NOTIFY nextButtonTextChanged FINAL)
  Q_PROPERTY(QString bankName READ BankName WRITE SetBankName NOTIFY bankNameChanged FINAL)
  Q_PROPERTY(QString bankId READ BankId WRITE SetBankId NOTIFY bankIdChanged FINAL)
  Q_PROPERTY(
      bool bankIdManuallyEdited READ BankIdManuallyEdited NOTIFY bankIdManuallyEditedChanged FINAL)
  Q_PROPERTY(bool isRecording READ IsRecording NOTIFY isRecordingChanged FINAL)
  Q_PROPERTY(
      QString recordingButtonText READ RecordingButtonText NOTIFY recordingButtonTextChanged FINAL)
  Q_PROPERTY(bool showDebugInfo READ ShowDebugInfo WRITE SetShowDebugInfo NOTIFY
                 showDebugInfoChanged FINAL)
  Q_PROPERTY(QString teachStatus READ TeachStatus NOTIFY teachStatusChanged FINAL)
  Q_PROPERTY(QString teachOutput READ TeachOutput NOTIFY teachOutputChanged FINAL)
  Q_PROPERTY(QString recordingError READ RecordingErrorText NOTIFY recordingErrorChanged FINAL)
  Q_PROPERTY(QString promptContent READ PromptContentText WRITE SetPromptContentText NOTIFY
                 promptContentChanged FINAL)
  // False while the prompt is null (no teach session has captured one, nothing typed).
  Q_PROPERTY(bool hasPromptContent READ HasPromptContent NOTIFY promptContentChanged FINAL)
  Q_PROPERTY(QAbstractItemModel* llmPresets READ LlmPresetsModel CONSTANT FINAL)
  Q_PROPERTY(int selectedLlmPresetIndex READ SelectedLlmPresetIndex WRITE SetSelectedLlmPresetIndex
                 NOTIFY selectedLlmPresetChanged FINAL)
  Q_PROPERTY(QString customLlmCommand READ CustomLlmCommand WRITE SetCustomLlmCommand NOTIFY
                 customLlmCommandChanged FINAL)
  Q_PROPERTY(bool showAdvancedLlmOptions READ ShowAdvancedLlmOptions WRITE SetShowAdvancedLlmOptions
                 NOTIFY showAdvancedLlmOptionsChanged FINAL)
  Q_PROPERTY(bool isRunningLlm READ IsRunningLlm NOTIFY isRunningLlmChanged FINAL)
  Q_PROPERTY(
      QString llmResponse READ LlmResponse WRITE SetLlmResponse NOTIFY llmResponseChanged FINAL)
  Q_PROPERTY(quintavel::ObjectListModel* environmentVariables READ EnvironmentVariablesModel
                 CONSTANT FINAL)
  Q_PROPERTY(bool isTesting READ IsTesting NOTIFY isTestingChanged FINAL)
  Q_PROPERTY(QString testOutput READ TestOutputText NOTIFY testOutputChanged FINAL)
  Q_PROPERTY(bool testSucceeded READ TestSucceeded NOTIFY testSucceededChanged FINAL)
  Q_PROPERTY(QString testResultText READ TestResultText NOTIFY testResultTextChanged FINAL)
  Q_PROPERTY(QString feedbackNotes READ FeedbackNotes WRITE SetFeedbackNotes NOTIFY
                 feedbackNotesChanged FINAL)
  Q_PROPERTY(QString errorMessage READ ErrorMessageText NOTIFY errorMessageChanged FINAL)
  Q_PROPERTY(quintavel::Command* goNextCommand READ GoNextCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* goBackCommand READ GoBackCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* cancelCommand READ CancelCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* startRecordingCommand READ StartRecordingCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* skipRecordingCommand READ SkipRecordingCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* copyPromptToClipboardCommand READ CopyPromptToClipboardCommand
                 CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* runLlmCommandCommand READ RunLlmCommandCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* runTestCommand READ RunTestCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* stopTestCommand READ StopTestCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* addEnvironmentVariableCommand READ AddEnvironmentVariableCommand
                 CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* removeEnvironmentVariableCommand READ
                 RemoveEnvironmentVariableCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* provideFeedbackCommand READ ProvideFeedbackCommand CONSTANT FINAL)

 public:
  static inline const QString kScratchFolderPrefix = QStringLiteral("quintavel-wizard-");
  static inline const QString kPromptFilePrefix = QStringLiteral("quintavel-prompt-");

  explicit AddBankWizardViewModel(std::shared_ptr<IHarrowmintService> service,
                                  QObject* parent = nullptr);
  // Stops the running work (test, teach session, language-model command) and removes the
  // scratch folders.
  ~AddBankWizardViewModel() override;

  // ---- steps and navigation ----
  const AddBankWizardStep& CurrentStep() const { return current_step_; }
  void SetCurrentStep(AddBankWizardStep step);
  int CurrentStepNumber() const { return current_step_.Number(); }
  QString StepDescription() const { return current_step_.Description(); }
  bool IsStep1() const { return CurrentStepNumber() == 1; }
  bool IsStep2() const { return CurrentStepNumber() == 2; }
  bool IsStep3() const { return CurrentStepNumber() == 3; }
  bool IsStep4() const { return CurrentStepNumber() == 4; }
  bool IsStep5() const { return CurrentStepNumber() == 5; }
  bool CanGoBack() const;
  bool CanGoNext() const;
  QString NextButtonText() const;

  QCoro::Task<> GoNextAsync(CancellationToken cancel = {});
  void GoBack();
  // Cancels the running work, removes the scratch folders and raises CloseRequested.
  void Cancel();
  // Removes the wizard's scratch folders; failures are ignored. May run more than once.
  void Cleanup();

  // The bank id for a bank's name: trimmed, lower case, each run of white space one "-".
  static QString GenerateBankId(const QString& name);
  // Whether `id` can name the script file: not blank, no "/", "\" or "..".
  static bool IsUsableBankId(const QString& id);

  // ---- step 1 ----
  const QString& BankName() const { return bank_name_; }
  void SetBankName(QString name);
  const QString& BankId() const { return bank_id_; }
  void SetBankId(QString id);
  bool BankIdManuallyEdited() const { return bank_id_manually_edited_; }

  // ---- step 2: the teach session ----
  bool IsRecording() const { return is_recording_; }
  QString RecordingButtonText() const;
  bool ShowDebugInfo() const { return show_debug_info_; }
  void SetShowDebugInfo(bool show);
  const QString& TeachStatus() const { return teach_status_; }
  const QString& TeachOutput() const { return teach_output_; }
  const std::optional<QString>& RecordingError() const { return recording_error_; }
  QString RecordingErrorText() const { return recording_error_.value_or(QString()); }
  const std::optional<QString>& PromptContent() const { return prompt_content_; }
  void SetPromptContent(std::optional<QString> prompt);
  QString PromptContentText() const { return prompt_content_.value_or(QString()); }
  bool HasPromptContent() const { return prompt_content_.has_value(); }
  void SetPromptContentText(const QString& prompt) { SetPromptContent(prompt); }

  QCoro::Task<> StartRecordingAsync(CancellationToken cancel = {});
  void SkipRecording();

  // ---- step 3: the script ----
  const std::vector<LlmPreset>& LlmPresets() const { return llm_presets_->Rows(); }
  QAbstractItemModel* LlmPresetsModel() const { return llm_presets_; }
  const std::optional<LlmPreset>& SelectedLlmPreset() const { return selected_llm_preset_; }
  // Choosing a preset copies its command into CustomLlmCommand; none changes nothing else.
  void SetSelectedLlmPreset(std::optional<LlmPreset> preset);
  int SelectedLlmPresetIndex() const;
  void SetSelectedLlmPresetIndex(int index);
  const QString& CustomLlmCommand() const { return custom_llm_command_; }
  void SetCustomLlmCommand(QString command);
  bool ShowAdvancedLlmOptions() const { return show_advanced_llm_options_; }
  void SetShowAdvancedLlmOptions(bool show);
  bool IsRunningLlm() const { return is_running_llm_; }
  const QString& LlmResponse() const { return llm_response_; }
  void SetLlmResponse(QString response);

  // The view copies the prompt to the clipboard itself; the command is there for its button.
  void CopyPromptToClipboard() {}
  QCoro::Task<> RunLlmCommandAsync(CancellationToken cancel = {});
  // What the user's shell runs for a language-model command: the prompt file's path (quoted)
  // in place of each "{prompt_file}", else the file piped into the command; a bash or zsh first
  // reads the user's start-up file.
  static QString BuildLlmShellText(const QString& command, const QString& prompt_file,
                                   const QString& shell);
  // SHELL when set, else /bin/sh.
  static QString LoginShell();

  // ---- step 4: the test run ----
  ObjectList<EnvironmentVariableEntry>& EnvironmentVariables() { return *environment_variables_; }
  ObjectListModel* EnvironmentVariablesModel() const { return environment_variables_; }
  bool IsTesting() const { return is_testing_; }
  const std::optional<QString>& TestOutput() const { return test_output_; }
  QString TestOutputText() const { return test_output_.value_or(QString()); }
  bool TestSucceeded() const { return test_succeeded_; }
  QString TestResultText() const;
  const QString& FeedbackNotes() const { return feedback_notes_; }
  void SetFeedbackNotes(QString notes);

  // The names of the variables the script reads with Env("..."), first use first, no repeats.
  static QStringList ExtractEnvVarNames(const QString& script);
  void AddEnvironmentVariable();
  void RemoveEnvironmentVariable(EnvironmentVariableEntry* entry);
  QCoro::Task<> RunTestAsync(CancellationToken cancel = {}) { return TestScriptAsync(cancel); }
  QCoro::Task<> TestScriptAsync(CancellationToken cancel = {});
  void StopTest();
  void ProvideFeedback();
  QCoro::Task<> InstallScriptAsync(CancellationToken cancel = {});

  // ---- result and errors ----
  const std::optional<ScriptInfo>& CreatedScraper() const { return created_scraper_; }
  const std::optional<QString>& ErrorMessage() const { return error_message_; }
  QString ErrorMessageText() const { return error_message_.value_or(QString()); }

  // The scratch folder the next test run uses; none before one was made.
  const std::optional<QString>& ScratchFolder() const { return scratch_folder_; }

  AsyncCommand* GoNextCommand();
  Command* GoBackCommand();
  Command* CancelCommand();
  AsyncCommand* StartRecordingCommand();
  Command* SkipRecordingCommand();
  Command* CopyPromptToClipboardCommand();
  AsyncCommand* RunLlmCommandCommand();
  AsyncCommand* RunTestCommand();
  Command* StopTestCommand();
  Command* AddEnvironmentVariableCommand();
  Command* RemoveEnvironmentVariableCommand();
  Command* ProvideFeedbackCommand();

 signals:
  // Cancel, or Done on the last step: the host closes the wizard.
  void CloseRequested();

  void currentStepNumberChanged();
  void stepDescriptionChanged();
  void isStep1Changed();
  void isStep2Changed();
  void isStep3Changed();
  void isStep4Changed();
  void isStep5Changed();
  void canGoBackChanged();
  void canGoNextChanged();
  void nextButtonTextChanged();
  void bankNameChanged();
  void bankIdChanged();
  void bankIdManuallyEditedChanged();
  void isRecordingChanged();
  void recordingButtonTextChanged();
  void showDebugInfoChanged();
  void teachStatusChanged();
  void teachOutputChanged();
  void recordingErrorChanged();
  void promptContentChanged();
  void selectedLlmPresetChanged();
  void customLlmCommandChanged();
  void showAdvancedLlmOptionsChanged();
  void isRunningLlmChanged();
  void llmResponseChanged();
  void isTestingChanged();
  void testOutputChanged();
  void testSucceededChanged();
  void testResultTextChanged();
  void feedbackNotesChanged();
  void errorMessageChanged();

 private:
  void SetIsRecording(bool recording);
  void SetTeachStatus(QString status);
  void SetTeachOutput(QString output);
  void SetRecordingError(std::optional<QString> error);
  void SetIsRunningLlm(bool running);
  void SetIsTesting(bool testing);
  void SetTestOutput(std::optional<QString> output);
  void SetTestSucceeded(bool succeeded);
  void SetCreatedScraper(std::optional<ScriptInfo> script);
  void SetErrorMessage(std::optional<QString> message);
  void SetBankIdManuallyEdited(bool edited);
  // The message shown while the typed bank id cannot name a file; cleared once it can.
  void CheckBankId();
  void OnTeachLines(const QStringList& lines);
  void OnTestLines(const QStringList& lines);
  void RebuildEnvironmentVariables();
  // A new private folder in the temporary folder; it becomes the current scratch folder.
  QString MakeScratchFolder();

  std::shared_ptr<IHarrowmintService> service_;
  AddBankWizardStep current_step_;
  QString bank_name_;
  QString bank_id_;
  bool bank_id_manually_edited_ = false;
  bool is_recording_ = false;
  bool show_debug_info_ = false;
  QString teach_status_;
  QString teach_output_;
  std::optional<QString> recording_error_;
  std::optional<QString> prompt_content_;
  ValueListModel<LlmPreset>* llm_presets_;
  std::optional<LlmPreset> selected_llm_preset_;
  QString custom_llm_command_;
  bool show_advanced_llm_options_ = false;
  bool is_running_llm_ = false;
  QString llm_response_;
  ObjectList<EnvironmentVariableEntry>* environment_variables_;
  bool is_testing_ = false;
  std::optional<QString> test_output_;
  bool test_succeeded_ = false;
  QString feedback_notes_;
  std::optional<ScriptInfo> created_scraper_;
  std::optional<QString> error_message_;
  std::optional<QString> scratch_folder_;
  // Every scratch folder this wizard made: a later teach session makes a new one, and none is
  // left behind.
  QStringList scratch_folders_;

  AsyncCommand* go_next_command_ = nullptr;
  Command* go_back_command_ = nullptr;
  Command* cancel_command_ = nullptr;
  AsyncCommand* start_recording_command_ = nullptr;
  Command* skip_recording_command_ = nullptr;
  Command* copy_prompt_command_ = nullptr;
  AsyncCommand* run_llm_command_ = nullptr;
  AsyncCommand* run_test_command_ = nullptr;
  Command* stop_test_command_ = nullptr;
  Command* add_variable_command_ = nullptr;
  Command* remove_variable_command_ = nullptr;
  Command* provide_feedback_command_ = nullptr;
};

}  // namespace quintavel
