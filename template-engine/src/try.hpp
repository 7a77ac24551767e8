#pragma once
// Passing an engine error on: TEMRA_TRY(expr) is the value of a Result (moved out), or
// returns its error from the enclosing function, which must return a Result itself; over
// a Result<void> it is a statement.
#include <expected>
#include <utility>

#define TEMRA_TRY(expr)                                                              \
    ({                                                                               \
        auto&& temra_try_result_ = (expr);                                           \
        if (!temra_try_result_) return std::unexpected(std::move(temra_try_result_.error())); \
        *std::move(temra_try_result_);                                               \
    })
