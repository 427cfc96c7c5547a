#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>

#include "Common/CancellationToken.h"

namespace quintavel {

// The two operations the secret store needs of the system keychain, on generic-password items
// with a fixed account and the key as service. Neither raises: failures give nothing or false.
class IKeychain {
 public:
  virtual ~IKeychain() = default;
  // Creates the item or replaces its password. The password never appears in a process's
  // arguments.
  virtual QCoro::Task<bool> WriteAsync(QString account, QString service, QString password,
                                       CancellationToken cancel = {}) = 0;
  // The item's password exactly as written, or nothing for a missing item or any failure.
  virtual QCoro::Task<std::optional<QString>> ReadAsync(QString account, QString service,
                                                        CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
