#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

#include "Common/CancellationToken.h"
#include "Ui/Controls/AutoCompletePopulator.h"

namespace quintavel {

// The non-visual part of AutoCompleteBox.qml: asks the populator for the rows of the text typed
// so far, one request at a time (a newer text cancels and supersedes the older request), and
// holds the rows the drop-down shows.
class AutoCompleteBoxController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(quintavel::AutoCompletePopulator* populator READ Populator WRITE SetPopulator NOTIFY
                 populatorChanged FINAL)
  Q_PROPERTY(QVariantList items READ Items NOTIFY itemsChanged FINAL)

 public:
  explicit AutoCompleteBoxController(QObject* parent = nullptr);
  ~AutoCompleteBoxController() override;

  AutoCompletePopulator* Populator() const { return populator_; }
  void SetPopulator(AutoCompletePopulator* populator);
  const QVariantList& Items() const { return items_; }

  // Asks for the rows of `text`; `populated` follows when they are in (not for a request that a
  // newer one superseded). Without a populator the list becomes empty.
  Q_INVOKABLE void populate(const QString& text);
  // Drops the rows and any request in flight.
  Q_INVOKABLE void clear();

 signals:
  void populatorChanged();
  void itemsChanged();
  void populated();

 private:
  QCoro::Task<> RunAsync(QPointer<AutoCompletePopulator> populator, QString text,
                         CancellationToken cancel, quint64 generation);
  void CancelRequest();
  void SetItems(QVariantList items);

  QPointer<AutoCompletePopulator> populator_;
  QVariantList items_;
  std::unique_ptr<CancellationTokenSource> request_;
  quint64 generation_ = 0;
  // Lets a request that resumes after the controller has gone notice it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quintavel
