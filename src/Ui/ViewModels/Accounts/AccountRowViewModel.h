#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include "Domain/ValueObjects/AccountPath.h"
#include "Domain/ValueObjects/MixedAmount.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

class AccountsViewModel;

// One account of the accounts screen. Renamed in place: the name box edits `Name` keystroke by
// keystroke, and the inline editor commits or cancels through the row.
class AccountRowViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the accounts screen")
  Q_PROPERTY(QString name READ Name WRITE SetName NOTIFY nameChanged FINAL)
  Q_PROPERTY(QString nameBeforeEdit READ NameBeforeEdit NOTIFY nameBeforeEditChanged FINAL)
  Q_PROPERTY(QString path READ PathText CONSTANT FINAL)
  Q_PROPERTY(QString balanceText READ BalanceText CONSTANT FINAL)
  Q_PROPERTY(int recordCount READ RecordCount CONSTANT FINAL)
  Q_PROPERTY(bool isSelected READ IsSelected WRITE SetIsSelected NOTIFY isSelectedChanged FINAL)
  Q_PROPERTY(bool isEditing READ IsEditing WRITE SetIsEditing NOTIFY isEditingChanged FINAL)

 public:
  AccountRowViewModel(AccountsViewModel* owner, AccountPath path, MixedAmount balance,
                      QString balance_text, int record_count, QObject* parent = nullptr);

  const QString& Name() const { return name_; }
  void SetName(QString name);
  const QString& NameBeforeEdit() const { return name_before_edit_; }
  const AccountPath& Path() const { return path_; }
  QString PathText() const { return path_.ToString(); }
  const MixedAmount& Balance() const { return balance_; }
  const QString& BalanceText() const { return balance_text_; }
  int RecordCount() const { return record_count_; }
  bool IsSelected() const { return is_selected_; }
  void SetIsSelected(bool selected);
  bool IsEditing() const { return is_editing_; }
  // Switching editing on keeps the current name in NameBeforeEdit.
  void SetIsEditing(bool editing);

  // Shows `name` at once and saves it through the screen; ends editing either way, and brings
  // back the name from before the edit when the save fails. False without a screen.
  QCoro::Task<bool> CommitNameAsync(QString name);
  // Gives up the edit: the name from before it comes back.
  void CancelEdit();

 signals:
  void nameChanged();
  void nameBeforeEditChanged();
  void isSelectedChanged();
  void isEditingChanged();

 private:
  QPointer<AccountsViewModel> owner_;
  AccountPath path_;
  MixedAmount balance_;
  QString balance_text_;
  int record_count_ = 0;
  QString name_;
  QString name_before_edit_;
  bool is_selected_ = false;
  bool is_editing_ = false;
};

}  // namespace quintavel
