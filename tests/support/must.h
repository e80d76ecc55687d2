// Test helper: the value of a result that a helper cannot go on without.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "common/result.h"

namespace dovrel::testing_support {

// The value of `result`. A helper that returns a value cannot use ASSERT_*, so a failure is
// recorded with `what` and the cause, and an exception ends the test body there (GoogleTest
// reports it) before the missing value is used.
template <class T>
T must(Result<T> result, std::string_view what) {
  if (!result) {
    ADD_FAILURE() << what << ": " << result.error();
    throw std::runtime_error(std::string(what) + " failed");
  }
  return std::move(*result);
}

}  // namespace dovrel::testing_support
