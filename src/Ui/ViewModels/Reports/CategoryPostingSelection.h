#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <vector>

#include "Domain/ValueObjects/AccountPath.h"

namespace quintavel {

struct Record;
class RecordList;

class ReportFilterBarViewModel;

// The category choice of a report's filter bar, read on the UI thread so that the records can be
// narrowed on a worker. The bar keeps a record when any of its categories is ticked; a split
// record may also hold unticked ones, which a report must not count.
class CategoryPostingSelection {
 public:
  // Everything counts when the bar shows no category choice or every category is ticked.
  static CategoryPostingSelection Of(const ReportFilterBarViewModel& bar);

  // The records with every income or expense posting of an unticked category turned into a
  // virtual one: no report counts it, while the record keeps its own prices and amounts, so the
  // postings that do count are valued exactly as before.
  RecordList Narrow(std::vector<Record> records) const;

 private:
  bool active_ = false;
  QSet<QString> names_;
};

}  // namespace quintavel
