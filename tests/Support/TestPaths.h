#pragma once

#include <QString>

namespace quintavel::testing {

// Absolute path of a file under the source tree's tests/ folder ("Ui/Fixtures/TitleView.qml").
// Kept out of compile definitions so that test sources compile alike in every clone (ccache).
QString TestDataPath(const QString& relative);
// Absolute path of a file under the folder where scripts/bootstrap installs the npm packages.
QString DepsPath(const QString& relative);

}  // namespace quintavel::testing
