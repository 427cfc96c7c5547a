#pragma once

#include <QObject>
#include <QString>

namespace quintavel::testing {

// A minimal view model for the fixture views of the view-loading tests.
class FixtureViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString title READ Title CONSTANT FINAL)
  Q_PROPERTY(bool detailed READ Detailed WRITE SetDetailed NOTIFY detailedChanged FINAL)

 public:
  QString Title() const { return QStringLiteral("Groceries"); }
  bool Detailed() const { return detailed_; }
  void SetDetailed(bool detailed) {
    if (detailed_ == detailed) return;
    detailed_ = detailed;
    emit detailedChanged();
  }

 signals:
  void detailedChanged();

 private:
  bool detailed_ = false;
};

}  // namespace quintavel::testing
