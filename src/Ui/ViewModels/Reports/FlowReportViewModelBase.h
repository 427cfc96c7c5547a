#pragma once

#include <QtQml/qqmlregistration.h>

#include <QString>
#include <QStringList>

#include "Ui/ViewModels/Reports/ReportAmountText.h"
#include "Ui/ViewModels/Reports/ReportViewModelBase.h"

namespace quintavel {

// A report of money flowing in and out over a period (cash flow, income and expense, spending):
// beside the shared load, the commodities its figures leave out for want of a price, and the line
// that says so.
class FlowReportViewModelBase : public quintavel::ReportViewModelBase {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(QStringList unpricedCommodities READ UnpricedCommodities NOTIFY
                 unpricedCommoditiesChanged FINAL)
  Q_PROPERTY(QString unpricedCommoditiesText READ UnpricedCommoditiesText NOTIFY
                 unpricedCommoditiesTextChanged FINAL)
  Q_PROPERTY(bool hasUnpricedCommodities READ HasUnpricedCommodities NOTIFY
                 hasUnpricedCommoditiesChanged FINAL)
  Q_PROPERTY(QString missingPricesText READ MissingPricesText NOTIFY missingPricesTextChanged FINAL)

 public:
  const QStringList& UnpricedCommodities() const { return unpriced_commodities_; }
  QString UnpricedCommoditiesText() const {
    return unpriced_commodities_.join(QStringLiteral(", "));
  }
  bool HasUnpricedCommodities() const { return !unpriced_commodities_.isEmpty(); }
  QString MissingPricesText() const {
    return ReportAmountText::MissingPrices(UnpricedCommoditiesText());
  }

 signals:
  void unpricedCommoditiesChanged();
  void unpricedCommoditiesTextChanged();
  void hasUnpricedCommoditiesChanged();
  void missingPricesTextChanged();

 protected:
  using ReportViewModelBase::ReportViewModelBase;

  void SetUnpricedCommodities(QStringList commodities);

 private:
  QStringList unpriced_commodities_;
};

}  // namespace quintavel
