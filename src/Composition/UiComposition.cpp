#include "Composition/UiComposition.h"

#include <algorithm>

#include "Composition/CompositionModules.h"

namespace quintavel {

UiComposition::UiComposition() { AddApplicationModules(*this); }

UiComposition::~UiComposition() { Dispose(); }

std::shared_ptr<void> UiComposition::ResolveCore(std::type_index type) {
  std::lock_guard lock(mutex_);
  if (auto found = slots_.find(type); found != slots_.end()) return found->second;
  const auto registration = factories_.find(type);
  if (registration == factories_.end()) {
    throw InvalidStateError(QStringLiteral("No service registered for ") +
                            QString::fromLatin1(type.name()));
  }
  if (std::find(creating_.begin(), creating_.end(), type) != creating_.end()) {
    throw InvalidStateError(QStringLiteral("Service depends on itself: ") +
                            registration->second.name);
  }
  creating_.push_back(type);
  std::shared_ptr<void> service;
  try {
    // A copy: the factory may register services while it runs.
    const Registration made_by = registration->second;
    service = made_by.create(*this);
    created_.push_back({service, made_by.dispose});
  } catch (...) {
    creating_.pop_back();
    throw;
  }
  creating_.pop_back();
  slots_[type] = service;
  return service;
}

void UiComposition::Dispose() {
  std::vector<Created> created;
  {
    std::lock_guard lock(mutex_);
    created.swap(created_);
    slots_.clear();
  }
  // Dependents were created after what they depend on, so they go first.
  while (!created.empty()) {
    Created last = std::move(created.back());
    created.pop_back();
    if (last.dispose) last.dispose(last.service.get());
    last.service.reset();
  }
}

std::size_t UiComposition::CreatedCount() const {
  std::lock_guard lock(mutex_);
  return created_.size();
}

}  // namespace quintavel
