// The link form of the bank connections screen: adding and editing a link, its bank script,
// its bank login, and the add-bank wizard.
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <utility>

#include "Common/Exceptions.h"
#include "Ui/Services/ScreenRegistry.h"
#include "Ui/ViewModels/BankConnections/AddBankWizardViewModel.h"
#include "Ui/ViewModels/Harrowmint/HarrowmintViewModel.h"

namespace quintavel {

namespace {

const QString kCustomScript = QStringLiteral("Custom script");

bool IsBlank(const QString& text) { return text.trimmed().isEmpty(); }

}  // namespace

QString HarrowmintViewModel::SanitizeToBankId(const QString& name) {
  static const QRegularExpression kNotIdCharacter(QStringLiteral("[^a-z0-9-]"));
  static const QRegularExpression kDashes(QStringLiteral("-+"));
  QString id = name.toLower();
  id.replace(kNotIdCharacter, QStringLiteral("-"));
  id.replace(kDashes, QStringLiteral("-"));
  while (id.startsWith(u'-')) id.remove(0, 1);
  while (id.endsWith(u'-')) id.chop(1);
  return id;
}

QString HarrowmintViewModel::DisplayNameOf(const QString& bank_id) {
  QStringList pieces = bank_id.split(u'-');
  for (QString& piece : pieces) {
    if (!piece.isEmpty()) piece = piece.left(1).toUpper() + piece.mid(1);
  }
  return pieces.join(u' ');
}

// ---- properties ----

QString HarrowmintViewModel::FormTitle() const {
  return editing_account_ ? QStringLiteral("Edit Bank Account")
                          : QStringLiteral("Add Bank Account");
}

QString HarrowmintViewModel::FormUsernamePlaceholder() const {
  return has_existing_credentials_ ? QStringLiteral("(unchanged)")
                                   : QStringLiteral("(Optional) Bank login username");
}

QString HarrowmintViewModel::FormPasswordPlaceholder() const {
  return has_existing_credentials_ ? QStringLiteral("(unchanged)")
                                   : QStringLiteral("(Optional) Bank login password");
}

void HarrowmintViewModel::SetIsFormOpen(bool open) {
  SetProperty(is_form_open_, open, QStringLiteral("IsFormOpen"), {QStringLiteral("FormTitle")});
}

void HarrowmintViewModel::SetEditingAccount(BankAccountViewModel* row) {
  SetProperty(editing_account_, row, QStringLiteral("EditingAccount"),
              {QStringLiteral("FormTitle")});
}

void HarrowmintViewModel::SetHasExistingCredentials(bool has) {
  SetProperty(
      has_existing_credentials_, has, QStringLiteral("HasExistingCredentials"),
      {QStringLiteral("FormUsernamePlaceholder"), QStringLiteral("FormPasswordPlaceholder")});
}

QVariantList HarrowmintViewModel::AvailableScriptsValue() const {
  QVariantList scripts;
  for (const ScriptInfo& script : available_scripts_) scripts.append(QVariant::fromValue(script));
  return scripts;
}

void HarrowmintViewModel::SetAvailableScripts(std::vector<ScriptInfo> scripts) {
  SetProperty(available_scripts_, std::move(scripts), QStringLiteral("AvailableScripts"));
}

void HarrowmintViewModel::AppendAvailableScript(ScriptInfo script) {
  std::vector<ScriptInfo> scripts = available_scripts_;
  scripts.push_back(std::move(script));
  SetAvailableScripts(std::move(scripts));
}

void HarrowmintViewModel::SetSelectedScript(std::optional<ScriptInfo> script) {
  SetProperty(selected_script_, std::move(script), QStringLiteral("SelectedScript"));
}

void HarrowmintViewModel::pickSuggestion(const QVariant& item) {
  if (item.metaType() != QMetaType::fromType<ScriptInfo>()) return;
  const ScriptInfo script = item.value<ScriptInfo>();
  SetSelectedScript(script);
  SetBankSearchText(script.Name);
}

void HarrowmintViewModel::SetBankSearchText(QString text) {
  SetProperty(bank_search_text_, std::move(text), QStringLiteral("BankSearchText"));
}

void HarrowmintViewModel::SetFormQuintavelAccount(QString text) {
  SetProperty(form_quintavel_account_, std::move(text), QStringLiteral("FormQuintavelAccount"));
}

void HarrowmintViewModel::SetFormUsername(QString text) {
  SetProperty(form_username_, std::move(text), QStringLiteral("FormUsername"));
}

void HarrowmintViewModel::SetFormPassword(QString text) {
  SetProperty(form_password_, std::move(text), QStringLiteral("FormPassword"));
}

void HarrowmintViewModel::SetFormHasMultipleAccounts(bool multiple) {
  SetProperty(form_has_multiple_accounts_, multiple, QStringLiteral("FormHasMultipleAccounts"));
}

void HarrowmintViewModel::SetFormAccountFilter(QString text) {
  SetProperty(form_account_filter_, std::move(text), QStringLiteral("FormAccountFilter"));
}

void HarrowmintViewModel::SetIsWizardOpen(bool open) {
  SetProperty(is_wizard_open_, open, QStringLiteral("IsWizardOpen"));
}

// ---- opening and closing ----

void HarrowmintViewModel::PopulateAvailableScriptsFromAccounts() {
  std::vector<ScriptInfo> scripts;
  for (BankAccountViewModel* row : accounts_.Typed()) {
    if (!row->ScriptPath() || row->ScriptPath()->isEmpty()) continue;
    const bool known = std::any_of(scripts.begin(), scripts.end(),
                                   [&](const ScriptInfo& s) { return s.Id == row->Id(); });
    if (known) continue;
    scripts.push_back(
        ScriptInfo{row->Id(), DisplayNameOf(row->Id()), kCustomScript, *row->ScriptPath()});
  }
  SetAvailableScripts(std::move(scripts));
}

void HarrowmintViewModel::StartAddAccount() {
  SetEditingAccount(nullptr);
  SetIsFormOpen(true);
  SetSelectedScript(std::nullopt);
  SetBankSearchText(QString());
  SetFormQuintavelAccount(QString());
  SetFormUsername(QString());
  SetFormPassword(QString());
  SetHasExistingCredentials(false);
  SetFormHasMultipleAccounts(false);
  SetFormAccountFilter(QString());
  PopulateAvailableScriptsFromAccounts();
}

void HarrowmintViewModel::EditAccount(BankAccountViewModel* row) {
  if (!row) return;
  PopulateAvailableScriptsFromAccounts();
  std::optional<ScriptInfo> selected;
  for (const ScriptInfo& script : available_scripts_) {
    if (script.Id == row->Id()) {
      selected = script;
      break;
    }
  }
  if (!selected && row->ScriptPath() && !row->ScriptPath()->isEmpty()) {
    selected = ScriptInfo{row->Id(), DisplayNameOf(row->Id()), kCustomScript, *row->ScriptPath()};
    AppendAvailableScript(*selected);
  }
  SetSelectedScript(selected);
  SetBankSearchText(selected ? selected->Name : row->Id());
  SetFormQuintavelAccount(row->QuintavelAccount().value_or(QString()));
  SetFormUsername(QString());
  SetFormPassword(QString());
  SetHasExistingCredentials(row->HasCredentials());
  SetFormHasMultipleAccounts(row->HasMultipleAccounts());
  SetFormAccountFilter(row->AccountFilter());
  SetEditingAccount(row);
  SetIsFormOpen(true);
}

void HarrowmintViewModel::CancelForm() {
  SetIsFormOpen(false);
  SetEditingAccount(nullptr);
  SetSelectedScript(std::nullopt);
  SetBankSearchText(QString());
}

// ---- saving ----

QCoro::Task<> HarrowmintViewModel::SaveFormAsync() {
  if (!selected_script_) {
    SetErrorMessage(QStringLiteral("Please select a bank script"));
    co_return;
  }
  SetErrorMessage(std::nullopt);
  const ScriptInfo script = *selected_script_;
  const QString trimmed = form_quintavel_account_.trimmed();
  const std::optional<QString> account =
      trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
  const bool store_login = !IsBlank(form_username_) && !IsBlank(form_password_);
  const QString user_name = form_username_;
  const QString password = form_password_;
  try {
    if (editing_account_) {
      QPointer<BankAccountViewModel> row(editing_account_);
      if (row->Id().compare(script.Id, Qt::CaseInsensitive) != 0) row->SetId(script.Id);
      row->SetQuintavelAccount(account);
      row->SetHasMultipleAccounts(form_has_multiple_accounts_);
      row->SetAccountFilter(form_account_filter_);
      row->SetScriptPath(script.ScriptPath);
      const QString bank_id = row->Id();
      if (store_login) {
        const bool stored = co_await WhileAlive(
            credentials_->SetBankCredentialAsync(bank_id, user_name, password, LifetimeToken()));
        // The login is the bank's: every link of the bank shows it.
        if (stored) MarkCredentials(bank_id, true);
        if (row) row->SetHasCredentials(stored);
      }
      const Result<Unit> saved = co_await WhileAlive(SaveAccountsAsync());
      if (!saved.IsOk()) {
        SetErrorMessage(QStringLiteral("Failed to save account: ") + saved.Error().Message);
        co_return;
      }
      const QString name =
          row ? row->QuintavelAccount().value_or(row->Id()) : account.value_or(bank_id);
      SetIsFormOpen(false);
      SetEditingAccount(nullptr);
      SetSuccessMessage(QStringLiteral("Account ") + name + QStringLiteral(" saved"));
      co_return;
    }

    const QString bank_id = script.Id;
    for (BankAccountViewModel* row : accounts_.Typed()) {
      if (row->Id().compare(bank_id, Qt::CaseInsensitive) == 0 && row->QuintavelAccount() &&
          row->QuintavelAccount()->compare(form_quintavel_account_, Qt::CaseInsensitive) == 0) {
        SetErrorMessage(QStringLiteral("This bank is already linked to this account"));
        co_return;
      }
    }
    bool has_credentials = false;
    if (store_login) {
      has_credentials = co_await WhileAlive(
          credentials_->SetBankCredentialAsync(bank_id, user_name, password, LifetimeToken()));
    }
    BankAccountViewModel* row = MakeRow();
    row->SetId(bank_id);
    row->SetQuintavelAccount(account);
    row->SetIsSelected(true);
    row->SetHasCredentials(has_credentials);
    row->SetHasMultipleAccounts(form_has_multiple_accounts_);
    row->SetAccountFilter(form_account_filter_);
    row->SetScriptPath(script.ScriptPath);
    accounts_.Append(row);
    OnPropertyChanged(QStringLiteral("HasSelectedAccounts"));
    if (has_credentials) MarkCredentials(bank_id, true);
    QPointer<BankAccountViewModel> added(row);
    const Result<Unit> saved = co_await WhileAlive(SaveAccountsAsync());
    if (!saved.IsOk()) {
      // A link that is not stored is not shown as if it were; the form stays for another try.
      if (added) accounts_.Remove(added.data());
      OnPropertyChanged(QStringLiteral("HasSelectedAccounts"));
      SetErrorMessage(QStringLiteral("Failed to save account: ") + saved.Error().Message);
      co_return;
    }
    SetIsFormOpen(false);
  } catch (...) {
    SetErrorMessage(CaughtFailureMessage(QStringLiteral("Failed to save account: ")));
  }
}

QCoro::Task<> HarrowmintViewModel::ClearCredentialsAsync() {
  if (!editing_account_) co_return;
  QPointer<BankAccountViewModel> row(editing_account_);
  const QString bank_id = row->Id();
  try {
    const QString user_key = bank_id + QStringLiteral("_userid");
    co_await WhileAlive(credentials_->DeleteCredentialAsync(user_key, LifetimeToken()));
    const QString password_key = bank_id + QStringLiteral("_password");
    co_await WhileAlive(credentials_->DeleteCredentialAsync(password_key, LifetimeToken()));
    // The login was the bank's: no link of the bank has it any more.
    MarkCredentials(bank_id, false);
    if (row) row->SetHasCredentials(false);
    SetHasExistingCredentials(false);
    SetFormUsername(QString());
    SetFormPassword(QString());
    SetSuccessMessage(QStringLiteral("Saved credentials cleared"));
  } catch (...) {
    SetErrorMessage(CaughtFailureMessage(QStringLiteral("Failed to clear credentials: ")));
  }
}

QCoro::Task<> HarrowmintViewModel::PickScriptFileAsync() {
  const QStringList types{QStringLiteral("csx")};
  QCoro::Task<Result<std::optional<PickedLocation>>> picking = WhileAlive(dialogs_->PickFileAsync(
      QStringLiteral("Select a .csx script"), types, std::nullopt, LifetimeToken()));
  const Result<std::optional<PickedLocation>> picked = co_await std::move(picking);
  if (!picked.IsOk() || !picked.Value()) co_return;
  const QFileInfo file(picked.Value()->Path);
  const QString path = file.absoluteFilePath();
  const QString bank_id = SanitizeToBankId(file.completeBaseName());
  if (bank_id.isEmpty()) co_return;
  const ScriptInfo script{bank_id, DisplayNameOf(bank_id), kCustomScript, path};
  const bool known = std::any_of(available_scripts_.begin(), available_scripts_.end(),
                                 [&](const ScriptInfo& s) { return s.Id == bank_id; });
  if (!known) AppendAvailableScript(script);
  SetSelectedScript(script);
  SetBankSearchText(script.Name);
}

// ---- the add-bank wizard ----

HarrowmintViewModel::Wizard HarrowmintViewModel::MakeWizard() {
  // The one place the add-bank wizard joins this screen: its close request hands back the script
  // it installed (none when cancelled), and closing it cleans up its scratch files.
  auto* wizard = new AddBankWizardViewModel(harrowmint_, this);
  const QPointer<AddBankWizardViewModel> guarded(wizard);
  connect(wizard, &AddBankWizardViewModel::CloseRequested, this, [this, guarded] {
    if (guarded) OnWizardClosed(guarded->CreatedScraper());
  });
  return Wizard{wizard, [guarded] {
                  if (guarded) guarded->Cleanup();
                }};
}

void HarrowmintViewModel::OpenAddBankWizard() {
  CloseWizard();
  OnPropertyChanging(QStringLiteral("WizardViewModel"));
  wizard_ = MakeWizard();
  OnPropertyChanged(QStringLiteral("WizardViewModel"));
  SetIsWizardOpen(true);
}

void HarrowmintViewModel::OnWizardClosed(std::optional<ScriptInfo> created) {
  CloseWizard();
  if (!created) {
    CancelForm();
    return;
  }
  OnBankAdded(created);
  SetBankSearchText(created->Name);
}

void HarrowmintViewModel::CloseWizard() {
  if (wizard_.Model) {
    Wizard closing = std::exchange(wizard_, Wizard{});
    if (closing.Cleanup) closing.Cleanup();
    OnPropertyChanged(QStringLiteral("WizardViewModel"));
    // Later: the wizard may be the one calling.
    closing.Model->deleteLater();
  }
  SetIsWizardOpen(false);
}

void HarrowmintViewModel::OnBankAdded(const std::optional<ScriptInfo>& script) {
  if (!script) return;
  const auto has_id = [&](const ScriptInfo& s) { return s.Id == script->Id; };
  if (std::none_of(available_scripts_.begin(), available_scripts_.end(), has_id)) {
    AppendAvailableScript(*script);
  }
  const auto first = std::find_if(available_scripts_.begin(), available_scripts_.end(), has_id);
  SetSelectedScript(*first);
}

// ---- commands ----

Command* HarrowmintViewModel::StartAddAccountCommand() {
  return EnsureCommand(start_add_account_command_, [this] { StartAddAccount(); });
}

Command* HarrowmintViewModel::EditAccountCommand() {
  return EnsureCommand(edit_account_command_, [this](const QVariant& parameter) {
    EditAccount(qobject_cast<BankAccountViewModel*>(parameter.value<QObject*>()));
  });
}

Command* HarrowmintViewModel::CancelFormCommand() {
  return EnsureCommand(cancel_form_command_, [this] { CancelForm(); });
}

Command* HarrowmintViewModel::SaveFormCommand() {
  return EnsureAsyncCommand(save_form_command_, [this] { return SaveFormAsync(); });
}

Command* HarrowmintViewModel::ClearCredentialsCommand() {
  return EnsureAsyncCommand(clear_credentials_command_, [this] { return ClearCredentialsAsync(); });
}

Command* HarrowmintViewModel::PickScriptFileCommand() {
  return EnsureAsyncCommand(pick_script_file_command_, [this] { return PickScriptFileAsync(); });
}

Command* HarrowmintViewModel::OpenAddBankWizardCommand() {
  return EnsureCommand(open_add_bank_wizard_command_, [this] { OpenAddBankWizard(); });
}

}  // namespace quintavel
