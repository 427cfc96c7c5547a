#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include "Common/Exceptions.h"
#include "Ui/ViewModels/Reports/IReportViewModel.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel::testing {

// A report of the hub that counts its loads and, when told to, fails them. No view is registered
// for its class.
class FakeReport : public ViewModelBase, public IReportViewModel {
  Q_OBJECT

 public:
  QCoro::Task<> LoadAsync() override {
    ++loads;
    if (!failure.isEmpty()) throw InvalidStateError(failure);
    co_return;
  }

  int loads = 0;
  QString failure;
};

// A report whose class tests register with a wide and a phone fixture view.
class FakeViewedReport : public FakeReport {
  Q_OBJECT
};

}  // namespace quintavel::testing
