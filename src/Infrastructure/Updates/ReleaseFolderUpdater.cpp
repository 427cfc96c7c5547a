#include "Infrastructure/Updates/ReleaseFolderUpdater.h"

#include <zip.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "Common/Exceptions.h"
#include "Common/JsonWriter.h"
#include "Infrastructure/Http/ReleaseDownload.h"
#include "Infrastructure/Json/JsonParse.h"
#include "Infrastructure/Platform/ReleasePlatform.h"

namespace quintavel {

namespace {

constexpr const char* kCurrentFolder = "current";
constexpr const char* kStagedFolder = "staged";
constexpr const char* kStagedManifest = "update.json";

std::vector<qulonglong> VersionParts(QString version) {
  version = version.trimmed();
  if (version.startsWith(u'v') || version.startsWith(u'V')) version.remove(0, 1);
  std::vector<qulonglong> parts;
  for (const QString& part : version.split(u'.')) {
    static const QRegularExpression kLeadingDigits(QStringLiteral("^\\d+"));
    const QRegularExpressionMatch match = kLeadingDigits.match(part);
    parts.push_back(match.hasMatch() ? match.captured(0).toULongLong() : 0);
  }
  while (!parts.empty() && parts.back() == 0) parts.pop_back();
  return parts;
}

QString JsonText(const nlohmann::json& object, const char* key) {
  if (!object.contains(key) || !object[key].is_string()) {
    throw TextFormatError(
        QStringLiteral("The release manifest has no \"%1\".").arg(QString::fromLatin1(key)));
  }
  return QString::fromStdString(object[key].get<std::string>()).trimmed();
}

// A package name is a plain file name: it cannot point anywhere but into its folder.
bool IsPlainFileName(const QString& name) {
  static const QRegularExpression kPlain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._+-]*$"));
  return kPlain.match(name).hasMatch() && !name.contains(QStringLiteral(".."));
}

bool IsSha256Text(const QByteArray& text) {
  static const QRegularExpression kHex(QStringLiteral("^[0-9a-f]{64}$"));
  return kHex.match(QString::fromLatin1(text)).hasMatch();
}

QByteArray FileSha256(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw Exception(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
  }
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) {
    throw Exception(QStringLiteral("Could not read %1").arg(path));
  }
  return hash.result().toHex();
}

void RemoveTree(const QString& path) {
  if (QFileInfo::exists(path) && !QDir(path).removeRecursively()) {
    throw Exception(QStringLiteral("Could not remove %1").arg(path));
  }
}

struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Unpacks the package into `folder` (which must not exist yet), keeping the entries' Unix
// permissions; an entry whose path would leave the folder fails the whole unpacking.
void Unpack(const QString& package, const QString& folder) {
  int error_code = 0;
  std::unique_ptr<zip_t, ZipCloser> archive(
      zip_open(QFile::encodeName(package).constData(), ZIP_RDONLY, &error_code));
  if (!archive) {
    zip_error_t error;
    zip_error_init_with_code(&error, error_code);
    const QString message = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    throw Exception(QStringLiteral("The update package cannot be opened: ") + message);
  }
  const QDir root(folder);
  if (!QDir().mkpath(folder)) throw Exception(QStringLiteral("Could not create ") + folder);
  const QString root_prefix = QDir::cleanPath(root.absolutePath()) + u'/';
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const QString name = QString::fromUtf8(zip_get_name(archive.get(), index, 0));
    const QString target = QDir::cleanPath(root.absoluteFilePath(name));
    if (name.isEmpty() || QDir::isAbsolutePath(name) || name.contains(u'\\') ||
        !(target + u'/').startsWith(root_prefix)) {
      throw Exception(QStringLiteral("The update package holds an entry outside its folder: ") +
                      name);
    }
    if (name.endsWith(u'/')) {
      if (!QDir().mkpath(target)) throw Exception(QStringLiteral("Could not create ") + target);
      continue;
    }
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
      throw Exception(QStringLiteral("Could not create the folder of ") + target);
    }
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(archive.get(), index, 0, &system, &attributes);
    const mode_t mode = system == ZIP_OPSYS_UNIX ? (attributes >> 16) & 0777 : 0644;
    if (system == ZIP_OPSYS_UNIX && ((attributes >> 16) & 0170000) == 0120000) {
      throw Exception(QStringLiteral("The update package holds a link: ") + name);
    }
    std::unique_ptr<zip_file_t, ZipFileCloser> entry(zip_fopen_index(archive.get(), index, 0));
    if (!entry) throw Exception(QStringLiteral("The update package cannot be read: ") + name);
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      throw Exception(QStringLiteral("Could not write %1: %2").arg(target, file.errorString()));
    }
    char buffer[8192];
    for (;;) {
      const zip_int64_t read = zip_fread(entry.get(), buffer, sizeof buffer);
      if (read < 0) throw Exception(QStringLiteral("The update package cannot be read: ") + name);
      if (read == 0) break;
      if (file.write(buffer, read) != read) {
        throw Exception(QStringLiteral("Could not write %1: %2").arg(target, file.errorString()));
      }
    }
    file.close();
    QFileDevice::Permissions permissions;
    if (mode & 0400) permissions |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (mode & 0200) permissions |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (mode & 0100) permissions |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (mode & 0040) permissions |= QFileDevice::ReadGroup;
    if (mode & 0010) permissions |= QFileDevice::ExeGroup;
    if (mode & 0004) permissions |= QFileDevice::ReadOther;
    if (mode & 0001) permissions |= QFileDevice::ExeOther;
    file.setPermissions(permissions | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
}

}  // namespace

ReleaseFolderUpdater::ReleaseFolderUpdater(std::shared_ptr<IHttpClientFactory> http,
                                           Options options)
    : http_(std::move(http)), options_(std::move(options)) {
  if (options_.ExecutablePath.isEmpty()) {
    options_.ExecutablePath = QCoreApplication::applicationFilePath();
  }
  if (options_.Version.isEmpty()) options_.Version = QCoreApplication::applicationVersion();
  if (!options_.Restart) {
    options_.Restart = [](const QString& program, const QStringList& arguments) {
      if (!QProcess::startDetached(program, arguments)) return false;
      QCoreApplication::quit();
      return true;
    };
  }
}

QString ReleaseFolderUpdater::PlatformIdentifier() { return ReleasePlatformIdentifier(); }

bool ReleaseFolderUpdater::IsNewer(const QString& candidate, const QString& running) {
  return VersionParts(candidate) > VersionParts(running);
}

QString ReleaseFolderUpdater::InstallRoot() const {
  const QFileInfo program(options_.ExecutablePath);
  const QDir folder = program.absoluteDir();
  if (folder.dirName() != QLatin1String(kCurrentFolder)) return {};
  QDir root = folder;
  if (!root.cdUp()) return {};
  const QFileInfo marker(root.filePath(QString::fromLatin1(kMarkerFile)));
  // A system package's folder is not the user's to change: without write access it is not ours.
  if (!marker.isFile() || !QFileInfo(root.absolutePath()).isWritable()) return {};
  return root.absolutePath();
}

QString ReleaseFolderUpdater::StagedFolder() const {
  const QString root = InstallRoot();
  return root.isEmpty() ? QString() : QDir(root).filePath(QString::fromLatin1(kStagedFolder));
}

bool ReleaseFolderUpdater::IsInstalled() const { return !InstallRoot().isEmpty(); }

QString ReleaseFolderUpdater::RunningVersion() const { return options_.Version; }

void ReleaseFolderUpdater::RunStartHook() const {
  const QString root = InstallRoot();
  if (root.isEmpty()) return;
  const QStringList leftovers =
      QDir(root).entryList({QStringLiteral("app-*.old"), QStringLiteral("app-*.new")},
                           QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& name : leftovers) QDir(QDir(root).filePath(name)).removeRecursively();
}

QUrl ReleaseFolderUpdater::ReleaseFileUrl(const QString& file) const {
  QUrl url = options_.ReleaseFolder;
  QString path = url.path();
  if (!path.endsWith(u'/')) path += u'/';
  url.setPath(path + PlatformIdentifier() + u'/' + file);
  return url;
}

QCoro::Task<std::optional<ApplicationUpdate>> ReleaseFolderUpdater::CheckForUpdatesAsync(
    CancellationToken cancel) {
  if (!IsInstalled()) co_return std::nullopt;
  const QUrl url = ReleaseFileUrl(QStringLiteral("manifest.json"));
  if (!IsTrustedReleaseAddress(url)) {
    throw Exception(QStringLiteral("The release address must use https."));
  }
  HttpRequest request;
  request.Url = url;
  std::shared_ptr<IHttpClient> client = http_->CreateClient();
  Result<HttpResponse> response = co_await client->SendAsync(std::move(request), cancel);
  cancel.ThrowIfCancellationRequested();
  if (!response.IsOk()) throw Exception(response.Error().Message);
  if (!response.Value().IsSuccess()) {
    throw Exception(QStringLiteral("The release manifest could not be read: status %1.")
                        .arg(response.Value().StatusCode));
  }
  const QByteArray& body = response.Value().Body;
  const nlohmann::json manifest =
      json::TryParse(body).value_or(nlohmann::json(nlohmann::json::value_t::discarded));
  if (manifest.is_discarded() || !manifest.is_object()) {
    throw TextFormatError(QStringLiteral("The release manifest is not valid JSON."));
  }
  ApplicationUpdate update;
  update.Version = JsonText(manifest, "version");
  update.Package = JsonText(manifest, "package");
  update.Sha256 = JsonText(manifest, "sha256").toLatin1().toLower();
  if (!IsPlainFileName(update.Package)) {
    throw TextFormatError(QStringLiteral("The release manifest's package is not a file name."));
  }
  if (!IsSha256Text(update.Sha256)) {
    throw TextFormatError(QStringLiteral("The release manifest's SHA-256 is not valid."));
  }
  if (update.Version.isEmpty() || !IsNewer(update.Version, options_.Version)) {
    co_return std::nullopt;
  }
  co_return update;
}

QCoro::Task<> ReleaseFolderUpdater::DownloadUpdatesAsync(ApplicationUpdate update,
                                                         std::function<void(int percent)> progress,
                                                         CancellationToken cancel) {
  const QString staged = StagedFolder();
  if (staged.isEmpty()) throw InvalidStateError(QStringLiteral("Not installed"));
  if (!IsPlainFileName(update.Package) || !IsSha256Text(update.Sha256)) {
    throw InvalidStateError(QStringLiteral("Not an update of the release folder"));
  }
  const QUrl url = ReleaseFileUrl(update.Package);
  if (!IsTrustedReleaseAddress(url)) {
    throw Exception(QStringLiteral("The release address must use https."));
  }
  // Whatever was staged before goes: only what matches this manifest may be applied.
  RemoveTree(staged);
  if (!QDir().mkpath(staged)) throw Exception(QStringLiteral("Could not create ") + staged);
  const QString package = QDir(staged).filePath(update.Package);
  const QString download = package + QStringLiteral(".download");
  std::function<void(qint64, std::optional<qint64>)> report =
      [progress](qint64 written, std::optional<qint64> total) {
        if (progress && total && *total > 0) {
          progress(static_cast<int>(std::min<qint64>(100, written * 100 / *total)));
        }
      };
  const QByteArray actual =
      co_await DownloadReleaseFileAsync(url, download, std::move(report), cancel);
  if (actual != update.Sha256) {
    QFile::remove(download);
    throw Exception(QStringLiteral(
        "The downloaded update does not match the SHA-256 of the release manifest."));
  }
  if (!QFile::rename(download, package)) {
    QFile::remove(download);
    throw Exception(QStringLiteral("Could not stage the update at ") + package);
  }
  QSaveFile manifest(QDir(staged).filePath(QString::fromLatin1(kStagedManifest)));
  JsonWriter json;
  json.BeginObject();
  json.Member(u"version", update.Version);
  json.Member(u"package", update.Package);
  json.Member(u"sha256", QString::fromLatin1(update.Sha256));
  json.EndObject();
  if (!manifest.open(QIODevice::WriteOnly) || manifest.write(json.ToUtf8()) < 0 ||
      !manifest.commit()) {
    throw Exception(QStringLiteral("Could not stage the update: ") + manifest.errorString());
  }
  if (progress) progress(100);
}

void ReleaseFolderUpdater::ApplyUpdatesAndRestart(const ApplicationUpdate& update) {
  const QString root = InstallRoot();
  if (root.isEmpty()) throw InvalidStateError(QStringLiteral("Not installed"));
  if (!IsPlainFileName(update.Package) || !IsSha256Text(update.Sha256)) {
    throw InvalidStateError(QStringLiteral("Not an update of the release folder"));
  }
  const QString package = QDir(StagedFolder()).filePath(update.Package);
  if (!QFileInfo(package).isFile()) {
    throw InvalidStateError(QStringLiteral("No update is staged"));
  }
  // Checked again: the staged file may have changed since it was downloaded.
  if (FileSha256(package) != update.Sha256) {
    QFile::remove(package);
    throw Exception(
        QStringLiteral("The staged update does not match the SHA-256 of the release manifest."));
  }
  static const QRegularExpression kUnsafe(QStringLiteral("[^0-9A-Za-z.+-]"));
  QString version = update.Version;
  version.replace(kUnsafe, QStringLiteral("_"));
  const QDir folder(root);
  const QString unpacked = folder.filePath(QStringLiteral("app-%1.new").arg(version));
  const QString current = folder.filePath(QString::fromLatin1(kCurrentFolder));
  const QString replaced = folder.filePath(QStringLiteral("app-previous.old"));
  RemoveTree(unpacked);
  try {
    Unpack(package, unpacked);
  } catch (...) {
    QDir(unpacked).removeRecursively();
    throw;
  }
  const QString program = QDir(unpacked).filePath(QFileInfo(options_.ExecutablePath).fileName());
  if (!QFileInfo(program).isFile()) {
    QDir(unpacked).removeRecursively();
    throw Exception(QStringLiteral("The update package holds no %1.")
                        .arg(QFileInfo(options_.ExecutablePath).fileName()));
  }
  // The running program keeps its files open through the rename; the next start is the new one.
  RemoveTree(replaced);
  if (!QDir().rename(current, replaced)) {
    QDir(unpacked).removeRecursively();
    throw Exception(QStringLiteral("Could not move the running release aside."));
  }
  if (!QDir().rename(unpacked, current)) {
    QDir().rename(replaced, current);
    QDir(unpacked).removeRecursively();
    throw Exception(QStringLiteral("Could not put the new release in place."));
  }
  QDir(StagedFolder()).removeRecursively();
  const QString started = QDir(current).filePath(QFileInfo(options_.ExecutablePath).fileName());
  if (!options_.Restart(started, QCoreApplication::arguments().mid(1))) {
    throw Exception(QStringLiteral("The updated program could not be started."));
  }
}

}  // namespace quintavel
