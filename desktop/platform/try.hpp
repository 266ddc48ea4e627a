// TRY: hands a failed step's error straight to our caller; otherwise yields its value.
#pragma once

#include <expected>
#include <utility>

#define TRY(expr)                                             \
  __extension__({                                             \
    auto try_result_ = (expr);                                \
    if (!try_result_)                                         \
      return std::unexpected(std::move(try_result_).error()); \
    std::move(try_result_).value();                           \
  })
