#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include "Ui/Models/ObjectListModel.h"

namespace quintavel::testing {

// A row of the grid fixture: a few typed fields, as a row view model offers them.
class GridFixtureRow : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString name READ Name WRITE SetName NOTIFY changed FINAL)
  Q_PROPERTY(int amount READ Amount WRITE SetAmount NOTIFY changed FINAL)
  Q_PROPERTY(QDate date READ Date WRITE SetDate NOTIFY changed FINAL)
  Q_PROPERTY(int order READ Order CONSTANT FINAL)

 public:
  GridFixtureRow(QString name, int amount, QDate date, int order)
      : name_(std::move(name)), amount_(amount), date_(date), order_(order) {}

  QString Name() const { return name_; }
  void SetName(const QString& name) {
    if (name_ == name) return;
    name_ = name;
    emit changed();
  }
  int Amount() const { return amount_; }
  void SetAmount(int amount) {
    if (amount_ == amount) return;
    amount_ = amount;
    emit changed();
  }
  QDate Date() const { return date_; }
  void SetDate(QDate date) {
    if (date_ == date) return;
    date_ = date;
    emit changed();
  }
  int Order() const { return order_; }

 signals:
  void changed();

 private:
  QString name_;
  int amount_;
  QDate date_;
  int order_;
};

// What the grid host binds to: the rows, and a log of what the grid asked of the screen.
class GridFixture : public QObject {
  Q_OBJECT
  Q_PROPERTY(quintavel::ObjectListModel* rows READ Rows CONSTANT FINAL)

 public:
  GridFixture() : rows_(new ObjectList<GridFixtureRow>(ObjectListModel::Ownership::Owning, this)) {}

  ObjectListModel* Rows() const { return rows_; }
  ObjectList<GridFixtureRow>& TypedRows() { return *rows_; }
  GridFixtureRow* Row(int index) const { return rows_->At(index); }

  // `count` rows "Row 0", "Row 1", ... with amounts 0, 10, 20 ... and dates a day apart.
  void Fill(int count, int start = 0) {
    for (int i = start; i < start + count; ++i) {
      rows_->Append(new GridFixtureRow(QStringLiteral("Row %1").arg(i), i * 10,
                                       QDate(2025, 1, 1).addDays(i), i));
    }
  }

  Q_INVOKABLE void log(const QString& entry) { log_.append(entry); }
  Q_INVOKABLE void nearEnd(double percent) { near_end_.append(percent); }
  Q_INVOKABLE void filesDropped(int row, const QVariantList& urls) {
    QStringList names;
    for (const QVariant& url : urls) names.append(url.toUrl().fileName());
    log_.append(QStringLiteral("files %1: %2").arg(row).arg(names.join(u',')));
  }

  QStringList log_;
  QList<double> near_end_;

 private:
  ObjectList<GridFixtureRow>* rows_;
};

}  // namespace quintavel::testing
