#include "Infrastructure/Settings/NullJournalStore.h"

namespace quintavel {

Result<ResolvedLocation> NullJournalStore::Open(const QString&) {
  return Error{ErrorCode::ExternalStorage::Unsupported,
               QStringLiteral("External storage is only available on iOS.")};
}

}  // namespace quintavel
