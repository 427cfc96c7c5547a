#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "Ui/Models/ObjectListModel.h"
#include "Ui/ViewModels/Import/AccountReviewItem.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

// Before a journal is made from an imported budget or journal, the user confirms each account's
// type and name; Create Journal hands every row's full path, in row order, to the host's confirm
// operation. Made anew for every such import; the rows and edits live only here.
class NewJournalAccountReviewViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the import service")
  Q_PROPERTY(quintavel::ObjectListModel* accounts READ AccountsModel CONSTANT FINAL)
  Q_PROPERTY(QString errorMessage READ ErrorMessageText NOTIFY errorMessageChanged FINAL)
  Q_PROPERTY(bool isLoading READ IsLoading NOTIFY isLoadingChanged FINAL)
  Q_PROPERTY(QString sourceLabel READ SourceLabel CONSTANT FINAL)
  Q_PROPERTY(quintavel::AsyncCommand* confirmCommand READ ConfirmCommand CONSTANT FINAL)

 public:
  using ConfirmFn = std::function<QCoro::Task<>(QStringList)>;

  // The rows are the paths in ascending order of their text.
  NewJournalAccountReviewViewModel(QStringList account_paths, QString source_label,
                                   ConfirmFn confirm, QObject* parent = nullptr);
  ~NewJournalAccountReviewViewModel() override;

  // Hands the rows' full paths to the confirm operation; its exception is shown here and the
  // edits stay for another try.
  QCoro::Task<> ConfirmAsync();
  QStringList FullPaths() const;

  const ObjectList<AccountReviewItem>& Accounts() const { return accounts_; }
  ObjectListModel* AccountsModel() { return &accounts_; }
  const std::optional<QString>& ErrorMessage() const { return error_message_; }
  QString ErrorMessageText() const { return error_message_.value_or(QString()); }
  bool IsLoading() const { return is_loading_; }
  const QString& SourceLabel() const { return source_label_; }

  AsyncCommand* ConfirmCommand();

 signals:
  void errorMessageChanged();
  void isLoadingChanged();

 private:
  void SetErrorMessage(std::optional<QString> message);
  void SetIsLoading(bool loading);

  ObjectList<AccountReviewItem> accounts_;
  QString source_label_;
  ConfirmFn confirm_;
  std::optional<QString> error_message_;
  bool is_loading_ = false;
  AsyncCommand* confirm_command_ = nullptr;
};

}  // namespace quintavel
