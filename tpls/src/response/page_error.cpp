/*
 * Gives page errors their display and debug texts, and response codes their names and HTTP
 * statuses, the latter two from tables indexed by the kind.
 */
#include "tpls/src/response/page_error.hpp"

#include <array>

#include "template-engine/src/debug_text.hpp"

namespace tpls {

std::string PageError::display() const {
    switch (kind) {
        case Kind::NotFound: return "未找到: " + text;
        case Kind::Other: return "内部错误: " + text;
        case Kind::Forbidden: return "访问拒绝:" + text;
    }
    return text;
}

std::string PageError::debug() const {
    const char* name = kind == Kind::NotFound ? "NotFound" : kind == Kind::Other ? "Other" : "Forbidden";
    return std::string(name) + "(" + temra::debug::quote(text) + ")";
}

namespace {
// Indexed by the position of ResponseCode::Kind.
constexpr std::array<int, 8> HTTP_STATUS = {460, 200, 400, 401, 403, 404, 406, 500};
// Both tables must follow the enum's order: E404 is at position 5, giving 404 and "E404". A kind
// added in the middle needs an entry at the same place in each.
constexpr std::array<const char*, 8> CODE_TEXT = {"", "ok", "E400", "E401", "E403", "E404", "E406", "E500"};
}  // namespace

std::string ResponseCode::display() const {
    // Custom has only an empty placeholder in the table, so its own text is returned first.
    if (kind_ == Kind::Custom) return custom_;
    return CODE_TEXT[static_cast<size_t>(kind_)];
}

int ResponseCode::http_status() const { return HTTP_STATUS[static_cast<size_t>(kind_)]; }

}  // namespace tpls
