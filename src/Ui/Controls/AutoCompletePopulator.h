#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>

#include "Common/CancellationToken.h"

namespace quintavel {

// The source of an auto-complete box's suggestions: given the text typed so far, the rows to
// offer (AutoCompleteRow values, or plain texts), in the order to show them. A view model hands
// one to the box (`populator: row.payeePopulator`) and announces a new one when the
// suggestions for the same text would change, so that the box asks again.
class AutoCompletePopulator : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Populators are made by view models")

 public:
  using Populate = std::function<QCoro::Task<QVariantList>(QString text, CancellationToken cancel)>;

  explicit AutoCompletePopulator(Populate populate, QObject* parent = nullptr);

  // The caller keeps the populator alive until the task ends.
  QCoro::Task<QVariantList> PopulateAsync(QString text, CancellationToken cancel = {}) const;

 private:
  Populate populate_;
};

}  // namespace quintavel
