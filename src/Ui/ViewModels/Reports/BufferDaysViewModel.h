#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Contracts/IAccountRepo.h"
#include "Application/Contracts/ISettingsService.h"
#include "Application/Services/ReportCurrencyContext.h"
#include "Common/Clock.h"
#include "Domain/Entities/Account.h"
#include "Domain/Entities/RecordFwd.h"
#include "Domain/Services/BufferingCalculator.h"
#include "Ui/ViewModels/Reports/ReportViewModelBase.h"

namespace quintavel {

class IRecordRepo;

// The days-of-buffering report: how many days the money on hand lasts at the recent rate of
// spending, over a look-back period the user picks, with or without credit-card debt. Both
// choices live in the application settings.
//
// Calculations run on a worker thread; a newer one supersedes an older one, so the figures shown
// are those of the latest choices. A load never throws: what goes wrong is shown in ErrorMessage.
class BufferDaysViewModel : public quintavel::ReportViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the composition root")
  Q_PROPERTY(int daysOfBuffering READ DaysOfBuffering NOTIFY daysOfBufferingChanged FINAL)
  Q_PROPERTY(QString bufferingDetail READ BufferingDetail NOTIFY bufferingDetailChanged FINAL)
  Q_PROPERTY(bool hasBufferingData READ HasBufferingData NOTIFY hasBufferingDataChanged FINAL)
  Q_PROPERTY(QStringList lookbackOptions READ LookbackOptions CONSTANT FINAL)
  Q_PROPERTY(int selectedLookbackIndex READ SelectedLookbackIndex WRITE SetSelectedLookbackIndex
                 NOTIFY selectedLookbackIndexChanged FINAL)
  Q_PROPERTY(bool excludeCreditCards READ ExcludeCreditCards WRITE SetExcludeCreditCards NOTIFY
                 excludeCreditCardsChanged FINAL)

 public:
  // `clock` gives today (the system clock when absent).
  BufferDaysViewModel(std::shared_ptr<IRecordRepo> records, std::shared_ptr<IAccountRepo> accounts,
                      std::shared_ptr<ISettingsService> settings,
                      std::shared_ptr<ReportCurrencyContext> currency,
                      std::shared_ptr<IClock> clock = {}, QObject* parent = nullptr);
  ~BufferDaysViewModel() override;

  // The months an entry of LookbackOptions stands for; 0 (no limit) outside the list.
  static int MonthsFor(int index);
  // The four lines of details of a result, formatted with `formatter`.
  static QString DetailFor(const BufferingResult& result, const ICurrencyFormatter& formatter);

  int DaysOfBuffering() const { return days_of_buffering_; }
  QString BufferingDetail() const { return buffering_detail_; }
  bool HasBufferingData() const { return has_buffering_data_; }
  // "All Time", "1 Year", "6 Months", "3 Months", "1 Month".
  QStringList LookbackOptions() const;
  int SelectedLookbackIndex() const { return selected_lookback_index_; }
  // A change made by the user saves both choices and recalculates.
  void SetSelectedLookbackIndex(int index);
  bool ExcludeCreditCards() const { return exclude_credit_cards_; }
  void SetExcludeCreditCards(bool exclude);

  // How many saves-and-recalculates started by changed choices are still running.
  int ChangesInFlight() const { return changes_in_flight_; }

 signals:
  void daysOfBufferingChanged();
  void bufferingDetailChanged();
  void hasBufferingDataChanged();
  void selectedLookbackIndexChanged();
  void excludeCreditCardsChanged();

 private:
  // A load reads both choices from the settings (without writing them back) and recalculates.
  QCoro::Task<Result<ReportWork>> PrepareLoadAsync(int generation) override;
  QCoro::Task<> LoadSettingsAsync();
  QCoro::Task<> SaveSettingsAndRecalculateAsync(int months, bool exclude);
  // Throws what the repositories or the calculator throw; a failed record read is shown.
  QCoro::Task<> CalculateBufferingAsync();
  // Reads what a calculation for the choices shown needs; its figures are swapped in unless a
  // calculation for newer choices has started meanwhile.
  QCoro::Task<Result<ReportWork>> PrepareCalculationAsync();
  // Shows both choices without saving or recalculating.
  void ShowChoices(int lookback_index, bool exclude);
  void OnChoiceChanged();

  std::shared_ptr<IRecordRepo> records_;
  std::shared_ptr<IAccountRepo> accounts_;
  std::shared_ptr<ISettingsService> settings_;
  std::shared_ptr<ReportCurrencyContext> currency_;
  std::shared_ptr<IClock> clock_;
  // Set while the settings are read into the choices, so that showing them saves nothing.
  bool loading_settings_ = false;
  // The choices the settings file holds as far as this screen knows; a failed save goes back
  // to them.
  int stored_lookback_index_ = 0;
  bool stored_exclude_credit_cards_ = false;
  int calculation_generation_ = 0;
  int changes_in_flight_ = 0;

  int days_of_buffering_ = 0;
  QString buffering_detail_;
  bool has_buffering_data_ = false;
  int selected_lookback_index_ = 0;
  bool exclude_credit_cards_ = false;
};

}  // namespace quintavel
