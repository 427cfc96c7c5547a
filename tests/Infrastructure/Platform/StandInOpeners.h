#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace quintavel::testing {

class ScopedPathPrefix;

// Stand-ins for the system openers "xdg-open" and "open", first on PATH while the object lives.
// Each run leaves one record with the program's name and its arguments exactly as received.
class StandInOpeners {
 public:
  struct Run {
    QString Program;
    QStringList Arguments;
  };

  // `folder` holds the stand-ins and their records.
  explicit StandInOpeners(const QString& folder);
  ~StandInOpeners();

  // Waits until `count` runs have been recorded and gives them (in no particular order); fails
  // the test when they do not come.
  std::vector<Run> WaitForRuns(int count) const;
  // The runs recorded so far.
  std::vector<Run> Runs() const;

 private:
  QString runs_folder_;
  std::unique_ptr<ScopedPathPrefix> path_;
};

}  // namespace quintavel::testing
