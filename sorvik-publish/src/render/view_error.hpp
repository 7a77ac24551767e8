#pragma once
// The errors of the site's page rendering, and the failure type its lookups and renders
// return: one of these errors, kept by type so the page route can tell them apart, or
// any other application error.
#include <expected>
#include <string>
#include <variant>

#include "base/src/error.hpp"

namespace render {

struct ViewError {
    enum class Kind { PageNotFound, TplEngineNotSetup };

    Kind kind;
    std::string message;  // PageNotFound only

    static ViewError page_not_found(std::string message) { return {Kind::PageNotFound, std::move(message)}; }
    static ViewError tpl_engine_not_setup() { return {Kind::TplEngineNotSetup, {}}; }

    // "resource not found: <message>" or "template engine not initialize".
    std::string display() const;
    // PageNotFound("<message>") or TplEngineNotSetup.
    std::string debug() const;
    utils::Error into_error() const { return utils::Error(display()); }
};

using ViewFailure = std::variant<ViewError, utils::Error>;
template <class T>
using ViewResult = std::expected<T, ViewFailure>;

// The failure as an application error (a ViewError by its display text).
utils::Error failure_error(const ViewFailure& failure);

}  // namespace render
