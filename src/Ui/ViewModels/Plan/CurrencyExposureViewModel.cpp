/*
 * Splits the plan's exposures into currency rows and other rows, and derives the panel's flags and
 * warning texts from the same list. SetExposures and SetShowMainCurrency store the new state, call
 * Rebuild to replace the rows and then announce what depends on it. Flags and warnings are
 * computed from the stored list at each read, so a setter has to name each dependent property
 * itself. A row formats its own copy of one exposure, either in the commodity itself or in the
 * reporting currency.
 */
#include "Ui/ViewModels/Plan/CurrencyExposureViewModel.h"

#include "Domain/ValueObjects/CurrencyEquivalence.h"
#include "Ui/Converters/CurrencyFormatConverter.h"
#include "Ui/ViewModels/SignedAmountText.h"

namespace quintavel {

namespace {
// Stands in for an amount that cannot be given in the chosen display.
const QString kDash = QStringLiteral("\u2014");
}  // namespace

CurrencyExposureRowViewModel::CurrencyExposureRowViewModel(CurrencyExposure exposure,
                                                           bool show_native, QObject* parent)
    : QObject(parent), exposure_(std::move(exposure)), show_native_(show_native) {}

QString CurrencyExposureRowViewModel::NativeText(const Money& money) {
  return FormatN2(money.Amount) + u' ' + money.Commodity.Symbol;
}

QString CurrencyExposureRowViewModel::ReportingText(Decimal amount) {
  if (const auto formatter = CurrencyFormatConverter::Formatter()) {
    return formatter->FormatSigned(amount);
  }
  return FormatN2(amount);
}

QString CurrencyExposureRowViewModel::Basis() const {
  // Tested before Unpriced because the native amount needs no price: an unpriced holding of 100
  // EUR shows "100.00 EUR" here and a dash in the reporting currency.
  if (show_native_) return NativeText(exposure_.Native);
  if (exposure_.Unpriced) return kDash;
  return ReportingText(exposure_.Basis.Amount);
}

QString CurrencyExposureRowViewModel::MarketValue() const {
  // The value is optional and must be tested before it is dereferenced. With native amounts only
  // the basis column carries a number.
  if (show_native_ || exposure_.Unpriced || !exposure_.MarketValue) return kDash;
  return ReportingText(exposure_.MarketValue->Amount);
}

QString CurrencyExposureRowViewModel::GainLoss() const {
  if (show_native_ || exposure_.Unpriced || !exposure_.GainLoss) return kDash;
  return ReportingText(exposure_.GainLoss->Amount);
}

QString CurrencyExposureRowViewModel::UnpricedTooltip() const {
  return exposure_.IsCurrency ? QStringLiteral("Missing exchange rate")
                              : QStringLiteral("Missing price");
}

// The lists own their rows, which is why Rebuild can create rows without a parent.
CurrencyExposureViewModel::CurrencyExposureViewModel(QObject* parent)
    : ViewModelBase(parent),
      currency_rows_(
          new ObjectList<CurrencyExposureRowViewModel>(ObjectListModel::Ownership::Owning, this)),
      other_rows_(
          new ObjectList<CurrencyExposureRowViewModel>(ObjectListModel::Ownership::Owning, this)) {}

void CurrencyExposureViewModel::SetReportingCurrency(const QString& currency) {
  // The label contains the currency and the foreign-currency flag compares against it, so both are
  // announced along with it.
  SetProperty(reporting_currency_, currency, "ReportingCurrency",
              {"ShowInMainLabel", "HasForeignCurrency"});
}

void CurrencyExposureViewModel::SetExposures(std::vector<CurrencyExposure> exposures) {
  if (exposures == exposures_) return;
  static const QStringList kNames{"HasCurrencyExposures", "HasForeignCurrency", "HasOtherHoldings",
                                  "HasCurrencyWarning",   "CurrencyWarning",    "HasOtherWarning",
                                  "OtherWarning"};
  // The changing notices go out while the old values can still be read. The changed notices wait
  // until Rebuild is done, so a handler finds rows that match the new list.
  for (const QString& name : kNames) OnPropertyChanging(name);
  exposures_ = std::move(exposures);
  Rebuild();
  // Needed for unpricedForEntry, whose notify signal is this one and whose name is not in the list
  // above.
  emit exposuresChanged();
  for (const QString& name : kNames) OnPropertyChanged(name);
}

void CurrencyExposureViewModel::SetShowMainCurrency(bool show) {
  if (show == show_main_currency_) return;
  // Both warning flags are false while native amounts are shown, so they can flip with the mode.
  // The warning texts do not depend on it and are left out.
  static const QStringList kNames{"ShowMainCurrency", "HasCurrencyWarning", "HasOtherWarning"};
  for (const QString& name : kNames) OnPropertyChanging(name);
  show_main_currency_ = show;
  Rebuild();
  for (const QString& name : kNames) OnPropertyChanged(name);
}

std::vector<CurrencyExposure> CurrencyExposureViewModel::OfKind(bool currency) const {
  std::vector<CurrencyExposure> found;
  for (const CurrencyExposure& exposure : exposures_) {
    if (exposure.IsCurrency == currency) found.push_back(exposure);
  }
  return found;
}

bool CurrencyExposureViewModel::HasForeignCurrency() const {
  for (const CurrencyExposure& exposure : exposures_) {
    // Compared by currency equivalence rather than by plain text. Holdings that are not currencies
    // do not count, whatever their commodity.
    if (exposure.IsCurrency &&
        !CurrencyEquivalence::AreSame(exposure.Commodity, reporting_currency_)) {
      return true;
    }
  }
  return false;
}

bool CurrencyExposureViewModel::HasOtherHoldings() const { return !OfKind(false).empty(); }

bool CurrencyExposureViewModel::HasCurrencyWarning() const {
  // Native amounts need no exchange rate, so a missing one is not reported in that mode.
  if (!show_main_currency_) return false;
  for (const CurrencyExposure& exposure : OfKind(true)) {
    if (exposure.Unpriced) return true;
  }
  return false;
}

QString CurrencyExposureViewModel::CurrencyWarning() const {
  // The sentence is built even when nothing is unpriced, with an empty list in it, so it is meant
  // to be shown with HasCurrencyWarning. Unpriced GBP and SEK give "Missing exchange rate for GBP,
  // SEK."
  return QStringLiteral("Missing exchange rate for ") + JoinUnpricedLabels(OfKind(true)) +
         QStringLiteral(". Fetch prices, or add them manually.");
}

bool CurrencyExposureViewModel::HasOtherWarning() const {
  if (!show_main_currency_) return false;
  for (const CurrencyExposure& exposure : OfKind(false)) {
    if (exposure.Unpriced) return true;
  }
  return false;
}

QString CurrencyExposureViewModel::OtherWarning() const {
  return QStringLiteral("Missing price for ") + JoinUnpricedLabels(OfKind(false)) +
         QStringLiteral(". Fetch prices, or add them manually.");
}

// Covers both kinds of holding and ignores the display mode, unlike the two warnings.
QStringList CurrencyExposureViewModel::UnpricedForEntry() const {
  QStringList commodities;
  for (const CurrencyExposure& exposure : exposures_) {
    if (exposure.Unpriced) commodities.append(exposure.Commodity);
  }
  return commodities;
}

void CurrencyExposureViewModel::Rebuild() {
  std::vector<CurrencyExposureRowViewModel*> currencies;
  std::vector<CurrencyExposureRowViewModel*> others;
  for (const CurrencyExposure& exposure : exposures_) {
    // The mode is fixed into the row here, so exposures_ and show_main_currency_ must both be
    // current before Rebuild runs. Rows keep the order of exposures_ within their list.
    auto* row = new CurrencyExposureRowViewModel(exposure, !show_main_currency_);
    (exposure.IsCurrency ? currencies : others).push_back(row);
  }
  currency_rows_->Reset(std::move(currencies));
  other_rows_->Reset(std::move(others));
}

QString CurrencyExposureViewModel::JoinUnpricedLabels(
    const std::vector<CurrencyExposure>& exposures) {
  QStringList labels;
  for (const CurrencyExposure& exposure : exposures) {
    if (exposure.Unpriced) labels.append(exposure.Commodity);
  }
  return labels.join(QStringLiteral(", "));
}

}  // namespace quintavel
