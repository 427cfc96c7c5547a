/*
 * Decides whether a failed HTTP exchange is worth repeating by rethrowing the exception and
 * sorting it by type, then doing the same with its nested cause.
 */
#include "Infrastructure/Sync/Remotes/TransientError.h"

#include <ios>
#include <system_error>

#include "Common/Exceptions.h"
#include "Infrastructure/Http/HttpError.h"

namespace quintavel {

bool TransientError::IsTransientHttp(std::exception_ptr error) {
  // Follows the chain of nested exceptions: an exception counts when it or any cause does.
  for (int depth = 0; error && depth < 64; ++depth) {
    try {
      std::rethrow_exception(error);
    } catch (const HttpError& exception) {
      // Status 0 means no answer arrived. With a status, only a nested cause can still count.
      if (exception.StatusCode() == 0) return true;
      error = nullptr;
      if (const auto* nested = dynamic_cast<const std::nested_exception*>(&exception)) {
        error = nested->nested_ptr();
      }
    } catch (const OperationCancelled&) {
      return true;
    } catch (const std::ios_base::failure&) {
      return true;
    } catch (const std::system_error&) {
      return true;
    } catch (const std::exception& exception) {
      // Cleared first, so an exception without a cause ends the loop.
      error = nullptr;
      if (const auto* nested = dynamic_cast<const std::nested_exception*>(&exception)) {
        error = nested->nested_ptr();
      }
    } catch (...) {
      return false;
    }
  }
  // Reached at the chain's end or after 64 links.
  return false;
}

}  // namespace quintavel
