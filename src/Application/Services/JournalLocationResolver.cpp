/*
 * Maps paths to locations and back around one journals root. ToLocation strips the root and
 * Resolve joins on the one held at that time, while external handles go to the store.
 */
#include "Application/Services/JournalLocationResolver.h"

#include <QDir>

namespace quintavel {

namespace {
// `relative` below `root`; a rooted `relative` stands on its own.
QString Join(const QString& root, const QString& relative) {
  if (root.isEmpty() || QDir::isAbsolutePath(relative)) return relative;
  if (relative.isEmpty()) return root;
  return root.endsWith(u'/') ? root + relative : root + u'/' + relative;
}
}  // namespace

JournalLocationResolver::JournalLocationResolver(QString root, std::shared_ptr<IJournalStore> store)
    : root_(std::move(root)), store_(std::move(store)) {}

JournalLocation JournalLocationResolver::ToLocation(const QString& path) const {
  // Trailing slashes are dropped so that the one added below ends a whole folder name: root
  // "/data/j/" claims "/data/j/a.journal" as "a.journal" but not "/data/j2/a.journal". A root of
  // only slashes becomes empty, and every path stays a LocalPath.
  QString root = root_;
  while (root.endsWith(u'/')) root.chop(1);
  if (!root.isEmpty() && path.startsWith(root + u'/')) {
    return JournalLocation::AppPrivate{.RelativePath = QDir(root).relativeFilePath(path)};
  }
  return JournalLocation::LocalPath{.Path = path};
}

Result<ResolvedLocation> JournalLocationResolver::Resolve(const JournalLocation& location) const {
  // Each kind of location has its branch; a kind added later without one is unknown here.
  if (const auto* local = location.As<JournalLocation::LocalPath>()) {
    return ResolvedLocation{.Path = local->Path, .Access = JournalAccess::Empty()};
  }
  if (const auto* app_private = location.As<JournalLocation::AppPrivate>()) {
    return ResolvedLocation{.Path = Join(root_, app_private->RelativePath),
                            .Access = JournalAccess::Empty()};
  }
  if (const auto* external = location.As<JournalLocation::External>()) {
    // The only use of the store; its result goes back unchanged, error or not.
    return store_->Open(external->Handle);
  }
  return Error::NotFound(QStringLiteral("Unknown journal location"));
}

}  // namespace quintavel
