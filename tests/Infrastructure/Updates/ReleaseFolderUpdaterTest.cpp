#include <gtest/gtest.h>
#include <zip.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Common/Exceptions.h"
#include "Infrastructure/Http/HttpClientFactory.h"
#include "Infrastructure/Updates/ReleaseFolderUpdater.h"
#include "Support/LocalHttpServer.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace release_folder_updater_test {

using testing::CannedResponse;
using testing::LocalHttpServer;
using testing::WaitFor;

struct Entry {
  const char* name;
  QByteArray bytes;
  int mode = 0644;
};

// A ZIP archive of the entries, with their Unix permissions.
QByteArray ZipOf(const std::vector<Entry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  zip_source_keep(buffer);
  for (const Entry& entry : entries) {
    if (QByteArray(entry.name).endsWith('/')) {
      zip_dir_add(archive, entry.name, ZIP_FL_ENC_UTF_8);
      continue;
    }
    auto* copy = static_cast<char*>(malloc(static_cast<size_t>(entry.bytes.size()) + 1));
    memcpy(copy, entry.bytes.constData(), static_cast<size_t>(entry.bytes.size()));
    zip_source_t* source =
        zip_source_buffer(archive, copy, static_cast<zip_uint64_t>(entry.bytes.size()), 1);
    const zip_int64_t index = zip_file_add(archive, entry.name, source, ZIP_FL_ENC_UTF_8);
    zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                     static_cast<zip_uint32_t>((0100000 | entry.mode) << 16));
  }
  zip_close(archive);
  zip_source_open(buffer);
  zip_source_seek(buffer, 0, SEEK_END);
  const zip_int64_t size = zip_source_tell(buffer);
  zip_source_seek(buffer, 0, SEEK_SET);
  QByteArray bytes(static_cast<qsizetype>(size), '\0');
  zip_source_read(buffer, bytes.data(), static_cast<zip_uint64_t>(size));
  zip_source_close(buffer);
  zip_source_free(buffer);
  zip_error_fini(&error);
  return bytes;
}

QByteArray Sha256(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// An installation in a temporary folder (<root>/current/quintavel and the marker) and a release
// folder served from this machine.
class ReleaseFolderUpdaterTest : public testing::TempDirTest {
 protected:
  ReleaseFolderUpdaterTest() {
    WriteFile(QStringLiteral("root/quintavel.release"), "{}");
    WriteFile(QStringLiteral("root/current/quintavel"), "old program");
    WriteFile(QStringLiteral("root/current/old-only.txt"), "old");
    updater_ = Make(Path(QStringLiteral("root/current/quintavel")));
  }

  std::unique_ptr<ReleaseFolderUpdater> Make(const QString& executable, QUrl folder = QUrl()) {
    ReleaseFolderUpdater::Options options;
    options.ReleaseFolder = folder.isEmpty() ? server_.Url(QStringLiteral("/releases")) : folder;
    options.ExecutablePath = executable;
    options.Version = QStringLiteral("1.2.0");
    options.Restart = [this](const QString& program, const QStringList&) {
      restarted_.push_back(program);
      return true;
    };
    return std::make_unique<ReleaseFolderUpdater>(http_, options);
  }

  static QString PlatformPath(const QString& file) {
    return QStringLiteral("/releases/") + ReleaseFolderUpdater::PlatformIdentifier() + u'/' + file;
  }

  // Serves a manifest for `package` (its hash unless another is given) and the package.
  void Serve(const QByteArray& package, const QByteArray& version = "1.3.0",
             std::optional<QByteArray> sha256 = std::nullopt,
             const QByteArray& name = "quintavel-1.3.0.zip") {
    const QByteArray hash = sha256.value_or(Sha256(package));
    const QString manifest = PlatformPath(QStringLiteral("manifest.json"));
    const QString file = PlatformPath(QString::fromLatin1(name));
    server_.SetHandler([=](const testing::RecordedRequest& request) {
      if (request.Path() == manifest) {
        return CannedResponse::Json(R"({"version": ")" + version + R"(", "package": ")" + name +
                                    R"(", "sha256": ")" + hash + R"("})");
      }
      if (request.Path() == file) {
        CannedResponse response;
        response.Body = package;
        return response;
      }
      return CannedResponse::Text("missing", 404);
    });
  }

  ApplicationUpdate CheckAndDownload(std::vector<int>* progress = nullptr) {
    std::optional<ApplicationUpdate> update = WaitFor(updater_->CheckForUpdatesAsync());
    EXPECT_TRUE(update.has_value());
    if (!update) return {};
    WaitFor(updater_->DownloadUpdatesAsync(*update, [progress](int percent) {
      if (progress) progress->push_back(percent);
    }));
    return *update;
  }

  LocalHttpServer server_;
  std::shared_ptr<HttpClientFactory> http_ = std::make_shared<HttpClientFactory>();
  std::unique_ptr<ReleaseFolderUpdater> updater_;
  std::vector<QString> restarted_;
  const QByteArray package_ =
      ZipOf({{"quintavel", "new program", 0755}, {"lib/libextra.so", "library"}, {"share/", ""}});
};

TEST_F(ReleaseFolderUpdaterTest, AProgramOutsideAnInstallationItManagesIsNotInstalled) {
  WriteFile(QStringLiteral("build/quintavel"), "built");
  WriteFile(QStringLiteral("plain/current/quintavel"), "no marker beside it");
  WriteFile(QStringLiteral("usr/quintavel.release"), "{}");
  WriteFile(QStringLiteral("usr/bin/quintavel"), "system package layout");
  Serve(package_);
  for (const char* program : {"build/quintavel", "plain/current/quintavel", "usr/bin/quintavel"}) {
    auto updater = Make(Path(QLatin1String(program)));
    EXPECT_FALSE(updater->IsInstalled()) << program;
    EXPECT_EQ(WaitFor(updater->CheckForUpdatesAsync()), std::nullopt) << program;
  }
  EXPECT_EQ(server_.RequestCount(), 0);
  EXPECT_TRUE(updater_->IsInstalled());
}

TEST_F(ReleaseFolderUpdaterTest, OnlyANewerReleaseIsAnUpdate) {
  const std::pair<const char*, bool> cases[] = {
      {"1.3.0", true},  {"1.2.1", true},  {"1.2.0", false}, {"1.2", false},
      {"1.1.9", false}, {"1.10.0", true}, {"v2.0", true},
  };
  for (const auto& [version, newer] : cases) {
    Serve(package_, version);
    const std::optional<ApplicationUpdate> update = WaitFor(updater_->CheckForUpdatesAsync());
    EXPECT_EQ(update.has_value(), newer) << version;
    if (update) {
      EXPECT_EQ(update->Version, QLatin1String(version));
      EXPECT_EQ(update->Sha256, Sha256(package_));
    }
  }
}

TEST_F(ReleaseFolderUpdaterTest, AManifestThatCouldMisleadIsRefused) {
  const QByteArray cases[] = {
      R"({"version": "2.0.0", "package": "../../bin/sh", "sha256": ")" + Sha256(package_) + R"("})",
      R"({"version": "2.0.0", "package": "/etc/passwd", "sha256": ")" + Sha256(package_) + R"("})",
      R"({"version": "2.0.0", "package": "quintavel.zip", "sha256": "not-a-hash"})",
      R"({"version": "2.0.0", "package": "quintavel.zip"})",
      R"({"package": "quintavel.zip", "sha256": ")" + Sha256(package_) + R"("})",
      "not json",
  };
  for (const QByteArray& manifest : cases) {
    server_.Respond(CannedResponse::Json(manifest));
    EXPECT_THROW(WaitFor(updater_->CheckForUpdatesAsync()), Exception) << manifest.constData();
  }
  server_.Respond(CannedResponse::Text("gone", 404));
  EXPECT_THROW(WaitFor(updater_->CheckForUpdatesAsync()), Exception);
}

TEST_F(ReleaseFolderUpdaterTest, TheManifestIsReadOverHttpsOnly) {
  updater_ = Make(Path(QStringLiteral("root/current/quintavel")),
                  QUrl(QStringLiteral("http://releases.example.com/quintavel")));
  EXPECT_THROW(WaitFor(updater_->CheckForUpdatesAsync()), Exception);
}

TEST_F(ReleaseFolderUpdaterTest, ADownloadThatMatchesTheManifestIsStagedWithItsProgress) {
  Serve(package_);
  std::vector<int> progress;
  CheckAndDownload(&progress);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 100);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(ReadFile(QStringLiteral("root/staged/quintavel-1.3.0.zip")), package_);
  EXPECT_TRUE(Exists(QStringLiteral("root/staged/update.json")));
  EXPECT_EQ(ReadFile(QStringLiteral("root/current/quintavel")), "old program");
}

TEST_F(ReleaseFolderUpdaterTest, ADownloadWhoseHashDoesNotMatchIsRefusedAndNothingIsStaged) {
  Serve(package_, "1.3.0", Sha256("something else"));
  const std::optional<ApplicationUpdate> update = WaitFor(updater_->CheckForUpdatesAsync());
  ASSERT_TRUE(update.has_value());
  EXPECT_THROW(WaitFor(updater_->DownloadUpdatesAsync(*update, {})), Exception);
  EXPECT_TRUE(QDir(Path(QStringLiteral("root/staged"))).isEmpty());
  EXPECT_THROW(updater_->ApplyUpdatesAndRestart(*update), InvalidStateError);
  EXPECT_TRUE(restarted_.empty());
  EXPECT_EQ(ReadFile(QStringLiteral("root/current/quintavel")), "old program");
}

TEST_F(ReleaseFolderUpdaterTest, ApplyingPutsTheNewReleaseInPlaceAndStartsIt) {
  Serve(package_);
  const ApplicationUpdate update = CheckAndDownload();

  updater_->ApplyUpdatesAndRestart(update);

  EXPECT_EQ(restarted_, std::vector<QString>{Path(QStringLiteral("root/current/quintavel"))});
  EXPECT_EQ(ReadFile(QStringLiteral("root/current/quintavel")), "new program");
  EXPECT_TRUE(QFileInfo(Path(QStringLiteral("root/current/quintavel"))).isExecutable());
  EXPECT_EQ(ReadFile(QStringLiteral("root/current/lib/libextra.so")), "library");
  EXPECT_FALSE(Exists(QStringLiteral("root/current/old-only.txt")));
  EXPECT_FALSE(Exists(QStringLiteral("root/staged")));

  // The next start clears the release it replaced.
  EXPECT_TRUE(Exists(QStringLiteral("root/app-previous.old/quintavel")));
  updater_->RunStartHook();
  EXPECT_FALSE(Exists(QStringLiteral("root/app-previous.old")));
  EXPECT_TRUE(Exists(QStringLiteral("root/current/quintavel")));
}

TEST_F(ReleaseFolderUpdaterTest, AStagedPackageChangedAfterItsDownloadIsNotApplied) {
  Serve(package_);
  const ApplicationUpdate update = CheckAndDownload();
  WriteFile(QStringLiteral("root/staged/quintavel-1.3.0.zip"),
            ZipOf({{"quintavel", "someone else's program", 0755}}));

  EXPECT_THROW(updater_->ApplyUpdatesAndRestart(update), Exception);

  EXPECT_TRUE(restarted_.empty());
  EXPECT_EQ(ReadFile(QStringLiteral("root/current/quintavel")), "old program");
}

TEST_F(ReleaseFolderUpdaterTest, APackageWithAnEntryOutsideItsFolderChangesNothing) {
  const QByteArray hostile =
      ZipOf({{"quintavel", "new program", 0755}, {"../../escaped.txt", "outside"}});
  Serve(hostile);
  const ApplicationUpdate update = CheckAndDownload();

  EXPECT_THROW(updater_->ApplyUpdatesAndRestart(update), Exception);

  EXPECT_TRUE(restarted_.empty());
  EXPECT_FALSE(Exists(QStringLiteral("escaped.txt")));
  EXPECT_FALSE(Exists(QStringLiteral("root/escaped.txt")));
  EXPECT_EQ(ReadFile(QStringLiteral("root/current/quintavel")), "old program");
  const QStringList left =
      QDir(Path(QStringLiteral("root"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  EXPECT_FALSE(left.join(u' ').contains(QStringLiteral(".new"))) << left.join(u' ').toStdString();
}

}  // namespace release_folder_updater_test
}  // namespace quintavel
