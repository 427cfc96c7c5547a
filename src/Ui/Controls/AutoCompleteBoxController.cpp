#include "Ui/Controls/AutoCompleteBoxController.h"

#include <QtGlobal>
#include <utility>

#include "Common/Exceptions.h"
#include "Common/Tasks.h"

namespace quintavel {

AutoCompleteBoxController::AutoCompleteBoxController(QObject* parent) : QObject(parent) {}

AutoCompleteBoxController::~AutoCompleteBoxController() {
  *alive_ = false;
  CancelRequest();
}

void AutoCompleteBoxController::SetPopulator(AutoCompletePopulator* populator) {
  if (populator_ == populator) return;
  populator_ = populator;
  emit populatorChanged();
}

void AutoCompleteBoxController::populate(const QString& text) {
  CancelRequest();
  const quint64 generation = ++generation_;
  if (populator_ == nullptr) {
    SetItems({});
    emit populated();
    return;
  }
  request_ = std::make_unique<CancellationTokenSource>();
  FireAndForget(RunAsync(populator_, text, request_->Token(), generation));
}

void AutoCompleteBoxController::clear() {
  CancelRequest();
  ++generation_;
  SetItems({});
}

QCoro::Task<> AutoCompleteBoxController::RunAsync(QPointer<AutoCompletePopulator> populator,
                                                  QString text, CancellationToken cancel,
                                                  quint64 generation) {
  const std::shared_ptr<bool> alive = alive_;
  QVariantList rows;
  try {
    rows = co_await populator->PopulateAsync(std::move(text), cancel);
  } catch (const OperationCancelled&) {
    co_return;
  } catch (const std::exception& error) {
    // A failing source offers nothing; typing goes on.
    qWarning("The suggestions could not be listed: %s", error.what());
  }
  if (!*alive || generation != generation_ || cancel.IsCancellationRequested()) co_return;
  request_.reset();
  SetItems(std::move(rows));
  emit populated();
}

void AutoCompleteBoxController::CancelRequest() {
  if (request_) request_->Cancel();
  request_.reset();
}

void AutoCompleteBoxController::SetItems(QVariantList items) {
  if (items_ == items) return;
  items_ = std::move(items);
  emit itemsChanged();
}

}  // namespace quintavel
