// The headers nearly every source uses, included ahead of each source: as a precompiled header
// when QUINTAVEL_PCH is on, as a plain forced include otherwise, so a source compiles the same
// either way.
#pragma once
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <variant>
#include <vector>
