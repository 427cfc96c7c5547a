#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Common/Exceptions.h"

namespace quintavel {

// The composition root: the one place that knows which class stands behind each service. Modules
// (CompositionModules.h) add a factory per service type; Resolve<T>() creates the service the
// first time it is asked for, after the services it is built from, and keeps it in its slot, so
// it exists once. One lock is held for a whole resolution, so two threads never create the same
// service twice. Dispose() (and the destructor) releases what was created, last created first.
class UiComposition {
 public:
  using Factory = std::function<std::shared_ptr<void>(UiComposition&)>;

  // With the application's modules (CompositionModules.h).
  UiComposition();
  // With the modules a caller adds itself (tests).
  struct Empty {};
  explicit UiComposition(Empty) {}
  ~UiComposition();
  UiComposition(const UiComposition&) = delete;
  UiComposition& operator=(const UiComposition&) = delete;

  // Registers how T is made, replacing an earlier registration. `on_dispose` runs when the root
  // releases the service (JournalRepo::Dispose and the like).
  template <class T, class F>
  void Add(F factory, std::function<void(T&)> on_dispose = {}) {
    std::lock_guard lock(mutex_);
    factories_[std::type_index(typeid(T))] =
        Registration{[factory = std::move(factory)](UiComposition& root) -> std::shared_ptr<void> {
                       std::shared_ptr<T> made = factory(root);
                       return made;
                     },
                     on_dispose ? std::function<void(void*)>([on_dispose](void* service) {
                       on_dispose(*static_cast<T*>(service));
                     })
                                : std::function<void(void*)>(),
                     QString::fromLatin1(typeid(T).name())};
  }

  // Makes `Interface` resolve to the same instance as `Concrete`.
  template <class Interface, class Concrete>
  void AddAlias() {
    Add<Interface>(
        [](UiComposition& root) -> std::shared_ptr<Interface> { return root.Resolve<Concrete>(); });
  }

  // The one instance of T, created on first use. Throws InvalidStateError when T has no
  // registration or depends on itself.
  template <class T>
  std::shared_ptr<T> Resolve() {
    return std::static_pointer_cast<T>(ResolveCore(std::type_index(typeid(T))));
  }

  // Releases every created service, last created first, and empties the slots; a later
  // resolution creates new instances.
  void Dispose();

  // How many services exist now (tests).
  std::size_t CreatedCount() const;

 private:
  struct Registration {
    Factory create;
    std::function<void(void*)> dispose;
    QString name;
  };
  struct Created {
    std::shared_ptr<void> service;
    std::function<void(void*)> dispose;
  };

  std::shared_ptr<void> ResolveCore(std::type_index type);

  // Recursive: a factory resolves what it needs while the lock is held.
  mutable std::recursive_mutex mutex_;
  std::unordered_map<std::type_index, Registration> factories_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> slots_;
  std::vector<std::type_index> creating_;
  std::vector<Created> created_;
};

}  // namespace quintavel
