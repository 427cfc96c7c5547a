#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>

namespace quintavel {

class RecordsViewModel;
class RecordRowViewModel;

// The phone register's list: tapping a card selects it and opens it in the editor (after
// committing the card edited before), Save commits the edited record and closes the editor,
// Cancel reverts it and closes the editor, and scrolling tells the register how far down the
// list is shown so that it loads the next batch.
class MobileRecordsBehavior : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(quintavel::RecordsViewModel* viewModel READ ViewModel WRITE SetViewModel NOTIFY
                 viewModelChanged FINAL)
  // The list's selected card (single selection), or null.
  Q_PROPERTY(QObject* selectedItem READ SelectedItem NOTIFY selectedItemChanged FINAL)

 public:
  explicit MobileRecordsBehavior(QObject* parent = nullptr);

  RecordsViewModel* ViewModel() const { return view_model_; }
  void SetViewModel(RecordsViewModel* view_model);
  QObject* SelectedItem() const;

  Q_INVOKABLE void tap(QObject* row);
  Q_INVOKABLE void save();
  Q_INVOKABLE void cancel();
  // The list's vertical offset and its content height minus its visible height.
  Q_INVOKABLE void scrolled(double offset, double scrollable);

  QCoro::Task<> SelectAsync(RecordRowViewModel* row);
  QCoro::Task<> SaveAsync();
  void Cancel();

 signals:
  void viewModelChanged();
  void selectedItemChanged();

 private:
  // Changes the list's selection and carries the change over to the register.
  QCoro::Task<> SetSelectionAsync(RecordRowViewModel* row);

  QPointer<RecordsViewModel> view_model_;
  QPointer<RecordRowViewModel> selected_;
};

}  // namespace quintavel
