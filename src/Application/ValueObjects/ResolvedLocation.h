#pragma once

#include <QString>
#include <memory>

namespace quintavel {

// Keeps a journal location reachable for as long as its journal is open; Dispose() gives it up.
// The base does nothing: plain paths need no access, and Empty() is the one shared handle for
// them. A platform whose storage provider grants access overrides Dispose().
class JournalAccess {
 public:
  JournalAccess() = default;
  JournalAccess(const JournalAccess&) = delete;
  JournalAccess& operator=(const JournalAccess&) = delete;
  virtual ~JournalAccess() = default;

  virtual void Dispose() {}

  static const std::shared_ptr<JournalAccess>& Empty();
};

// A journal location turned into something to open: the folder or file path, and the handle that
// keeps it reachable. Handles compare by identity.
struct ResolvedLocation {
  QString Path{};
  std::shared_ptr<JournalAccess> Access = JournalAccess::Empty();

  bool operator==(const ResolvedLocation&) const = default;
  QString ToString() const;
};

}  // namespace quintavel
