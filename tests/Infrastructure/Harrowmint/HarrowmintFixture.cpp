/*
 * Gives tests a service over a temporary folder, a script in place of the real tool, and a record
 * of the states the service reports. The script's log path is put in the environment before the
 * service is made, and Calls() reads that log back. The recorded states are shared with the
 * subscription's callback, so they are touched only under states_mutex_.
 */
#include "HarrowmintFixture.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

#include "Infrastructure/Security/StandInTools.h"
#include "Support/TestPaths.h"

namespace quintavel::testing {

ScopedEnvironment::~ScopedEnvironment() {
  // Newest first, so a variable set twice ends at its first value: unset, then 1, then 2 goes back
  // to 1 and then to unset.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second) {
      qputenv(it->first.constData(), *it->second);
    } else {
      qunsetenv(it->first.constData());
    }
  }
}

void ScopedEnvironment::Set(const char* name, const QByteArray& value) {
  std::optional<QByteArray> before;
  // Keeps an unset variable apart from one that is set but empty.
  if (qEnvironmentVariableIsSet(name)) before = qgetenv(name);
  saved_.emplace_back(QByteArray(name), before);
  qputenv(name, value);
}

QByteArray StandInScript() {
  QFile file(TestDataPath(QStringLiteral("Infrastructure/Harrowmint/harrowmint-standin.sh")));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("stand-in script missing");
  return file.readAll();
}

bool ProcessGone(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray text = stat.readAll();
  // The state follows the command name in parentheses.
  const qsizetype close = text.lastIndexOf(')');
  // The last parenthesis counts because a command name may contain one: in "42 (a) b) Z 1" the
  // state is two characters after it.
  return close >= 0 && text.size() > close + 2 && text[close + 2] == 'Z';
}

HarrowmintFixture::HarrowmintFixture()
    : settings_(std::make_shared<SettingsService>(Path(QStringLiteral("app")))),
      http_(std::make_shared<HttpClientFactory>()) {
  env_.Set("STANDIN_LOG", QFile::encodeName(Path(QStringLiteral("calls.log"))));
  MakeService({});
}

HarrowmintFixture::~HarrowmintFixture() {
  // Ended explicitly, because states_ and its mutex are declared later and would otherwise be
  // destroyed while the callback could still use them.
  subscription_.reset();
  service_.reset();
}

HarrowmintService& HarrowmintFixture::Service() { return *service_; }

void HarrowmintFixture::MakeService(HarrowmintService::Options options) {
  subscription_.reset();
  service_ = std::make_unique<HarrowmintService>(settings_, http_, AppFolder(), options);
  subscription_ = service_->SubscribeStateChanged([this] {
    std::lock_guard lock(states_mutex_);
    states_.push_back(service_->State());
  });
}

void HarrowmintFixture::InstallStandIn(const QString& path) {
  WriteExecutable(path.isEmpty() ? Service().DefaultExecutablePath() : path, StandInScript());
}

QStringList HarrowmintFixture::Calls() const {
  if (!Exists(QStringLiteral("calls.log"))) return {};
  return QString::fromUtf8(ReadFile(QStringLiteral("calls.log"))).split(u'\n', Qt::SkipEmptyParts);
}

std::vector<HarrowmintState> HarrowmintFixture::States() const {
  std::lock_guard lock(states_mutex_);
  return states_;
}

void HarrowmintFixture::ClearStates() {
  std::lock_guard lock(states_mutex_);
  states_.clear();
}

}  // namespace quintavel::testing
