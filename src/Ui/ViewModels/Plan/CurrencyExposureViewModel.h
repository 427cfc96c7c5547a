/*
 * Offers QML a panel with two row models, one for currencies and one for other holdings, and the
 * flags and texts around them. The panel holds the exposures and the display mode; each row holds
 * a copy of one exposure with the mode it was made for. Since a row never changes, its properties
 * are constant, and a change of exposures or mode replaces the rows inside models that themselves
 * stay in place. The panel's remaining getters are computed when read, so their notify signals
 * depend on the setters.
 */
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

#include "Domain/Services/CurrencyExposure.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

// One commodity of the plan's exposure panel, as texts read once when the row is made (a change
// of the panel makes new rows).
class CurrencyExposureRowViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Exposure rows are made by their panel")
  Q_PROPERTY(QString currency READ Currency CONSTANT FINAL)
  Q_PROPERTY(QString basis READ Basis CONSTANT FINAL)
  Q_PROPERTY(QString marketValue READ MarketValue CONSTANT FINAL)
  Q_PROPERTY(QString gainLoss READ GainLoss CONSTANT FINAL)
  Q_PROPERTY(bool showUnpricedWarning READ ShowUnpricedWarning CONSTANT FINAL)
  Q_PROPERTY(QString unpricedTooltip READ UnpricedTooltip CONSTANT FINAL)

 public:
  // `show_native`: amounts in the commodity itself instead of the reporting currency.
  CurrencyExposureRowViewModel(CurrencyExposure exposure, bool show_native,
                               QObject* parent = nullptr);

  // The reference is valid as long as the row, which ends when the panel replaces its rows.
  const CurrencyExposure& Exposure() const { return exposure_; }
  bool ShowNative() const { return show_native_; }
  // The exposure's commodity is plain text, whereas the one in Money has a Symbol.
  QString Currency() const { return exposure_.Commodity; }
  QString Basis() const;
  QString MarketValue() const;
  QString GainLoss() const;
  // With native amounts nothing is converted, so a missing price leaves no gap to mark.
  bool ShowUnpricedWarning() const { return !show_native_ && exposure_.Unpriced; }
  QString UnpricedTooltip() const;

  // "1,234.50 EUR": two decimals whatever the locale, a blank and the commodity.
  static QString NativeText(const Money& money);
  // The current currency formatter's signed form; two decimals without one.
  static QString ReportingText(Decimal amount);

 private:
  // A copy, so the row does not depend on the panel's vector, which SetExposures overwrites.
  CurrencyExposure exposure_;
  // Has no setter: the row's properties are declared constant, so QML would not notice a switch
  // made here.
  bool show_native_;
};

// The plan's panel of holdings in other currencies and commodities.
class CurrencyExposureViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The exposure panel is made by the plan")
  Q_PROPERTY(QString reportingCurrency READ ReportingCurrency NOTIFY reportingCurrencyChanged FINAL)
  Q_PROPERTY(bool showMainCurrency READ ShowMainCurrency WRITE SetShowMainCurrency NOTIFY
                 showMainCurrencyChanged FINAL)
  Q_PROPERTY(quintavel::ObjectListModel* currencyRows READ CurrencyRowsModel CONSTANT FINAL)
  Q_PROPERTY(quintavel::ObjectListModel* otherRows READ OtherRowsModel CONSTANT FINAL)
  Q_PROPERTY(QString showInMainLabel READ ShowInMainLabel NOTIFY showInMainLabelChanged FINAL)
  Q_PROPERTY(
      bool hasCurrencyExposures READ HasCurrencyExposures NOTIFY hasCurrencyExposuresChanged FINAL)
  Q_PROPERTY(bool hasForeignCurrency READ HasForeignCurrency NOTIFY hasForeignCurrencyChanged FINAL)
  Q_PROPERTY(bool hasOtherHoldings READ HasOtherHoldings NOTIFY hasOtherHoldingsChanged FINAL)
  Q_PROPERTY(bool hasCurrencyWarning READ HasCurrencyWarning NOTIFY hasCurrencyWarningChanged FINAL)
  Q_PROPERTY(QString currencyWarning READ CurrencyWarning NOTIFY currencyWarningChanged FINAL)
  Q_PROPERTY(bool hasOtherWarning READ HasOtherWarning NOTIFY hasOtherWarningChanged FINAL)
  Q_PROPERTY(QString otherWarning READ OtherWarning NOTIFY otherWarningChanged FINAL)
  Q_PROPERTY(QStringList unpricedForEntry READ UnpricedForEntry NOTIFY exposuresChanged FINAL)

 public:
  explicit CurrencyExposureViewModel(QObject* parent = nullptr);

  QString ReportingCurrency() const { return reporting_currency_; }
  void SetReportingCurrency(const QString& currency);
  // Refers to the live list; take a copy to keep the values past the next SetExposures.
  const std::vector<CurrencyExposure>& Exposures() const { return exposures_; }
  // A different list makes new rows.
  void SetExposures(std::vector<CurrencyExposure> exposures);
  // True shows amounts in the reporting currency, false shows each holding in its own commodity.
  bool ShowMainCurrency() const { return show_main_currency_; }
  void SetShowMainCurrency(bool show);

  // The lists last as long as the panel, but the rows in them do not; hold no row pointer across a
  // Rebuild.
  ObjectList<CurrencyExposureRowViewModel>& CurrencyRows() { return *currency_rows_; }
  ObjectList<CurrencyExposureRowViewModel>& OtherRows() { return *other_rows_; }
  ObjectListModel* CurrencyRowsModel() const { return currency_rows_; }
  ObjectListModel* OtherRowsModel() const { return other_rows_; }

  QString ShowInMainLabel() const { return QStringLiteral("Show in ") + reporting_currency_; }
  // True for a holding of either kind, so a panel with nothing but shares has it set while
  // HasForeignCurrency is false.
  bool HasCurrencyExposures() const { return !exposures_.empty(); }
  bool HasForeignCurrency() const;
  bool HasOtherHoldings() const;
  // Depends on the display mode as well as on the exposures; CurrencyWarning depends on the
  // exposures alone.
  bool HasCurrencyWarning() const;
  QString CurrencyWarning() const;
  bool HasOtherWarning() const;
  QString OtherWarning() const;
  QStringList UnpricedForEntry() const;

  // Remakes the rows from the current fields and announces no property, so the caller has to send
  // the notifications.
  void Rebuild();
  // The commodities of the unpriced exposures among `exposures`, joined with ", ".
  static QString JoinUnpricedLabels(const std::vector<CurrencyExposure>& exposures);

 signals:
  void reportingCurrencyChanged();
  // Sent directly by SetExposures for unpricedForEntry, the one property here whose notify signal
  // is not named after it.
  void exposuresChanged();
  void showMainCurrencyChanged();
  void showInMainLabelChanged();
  void hasCurrencyExposuresChanged();
  void hasForeignCurrencyChanged();
  void hasOtherHoldingsChanged();
  void hasCurrencyWarningChanged();
  void currencyWarningChanged();
  void hasOtherWarningChanged();
  void otherWarningChanged();

 private:
  // Returns copies in the order of the stored list, so the result stays usable after the list
  // changes.
  std::vector<CurrencyExposure> OfKind(bool currency) const;

  // Gives the label a currency, "Show in USD", before the plan sets one.
  QString reporting_currency_ = QStringLiteral("USD");
  std::vector<CurrencyExposure> exposures_;
  bool show_main_currency_ = true;
  // Set once in the constructor and never reassigned, which the constant model properties rely on.
  ObjectList<CurrencyExposureRowViewModel>* currency_rows_;
  ObjectList<CurrencyExposureRowViewModel>* other_rows_;
};

}  // namespace quintavel
