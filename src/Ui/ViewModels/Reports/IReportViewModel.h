#pragma once

#include <qcoro/qcorotask.h>

namespace quintavel {

// What the reports hub needs of each report view model beside the object itself: a load of its
// figures for the current journal. A report view model derives from ViewModelBase and this.
class IReportViewModel {
 public:
  virtual ~IReportViewModel() = default;

  // Reads the journal, computes off the UI thread and swaps the results in; a newer load
  // supersedes an older one. Failures are shown on the report, never thrown.
  virtual QCoro::Task<> LoadAsync() = 0;
};

}  // namespace quintavel
