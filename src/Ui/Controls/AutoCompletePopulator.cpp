#include "Ui/Controls/AutoCompletePopulator.h"

#include <utility>

namespace quintavel {

AutoCompletePopulator::AutoCompletePopulator(Populate populate, QObject* parent)
    : QObject(parent), populate_(std::move(populate)) {}

QCoro::Task<QVariantList> AutoCompletePopulator::PopulateAsync(QString text,
                                                               CancellationToken cancel) const {
  return populate_(std::move(text), std::move(cancel));
}

}  // namespace quintavel
