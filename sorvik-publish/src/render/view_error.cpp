#include "sorvik-publish/src/render/view_error.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace render {

std::string ViewError::display() const {
    if (kind == Kind::PageNotFound) return "resource not found: " + message;
    return "template engine not initialize";
}

std::string ViewError::debug() const {
    // A message built from a caller's name may hold bytes that are not UTF-8: replaced,
    // never thrown on.
    if (kind == Kind::PageNotFound)
        return fmt::format("PageNotFound({})",
                           nlohmann::json(message).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return "TplEngineNotSetup";
}

utils::Error failure_error(const ViewFailure& failure) {
    if (auto* view = std::get_if<ViewError>(&failure)) return view->into_error();
    return std::get<utils::Error>(failure);
}

}  // namespace render
