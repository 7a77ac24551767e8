#pragma once
// The errors of a page request and the response codes of the template services.
#include <string>
#include <string_view>

#include "base/src/error.hpp"

namespace tpls {

struct PageError {
    enum class Kind { NotFound, Other, Forbidden };

    Kind kind;
    std::string text;

    static PageError not_found(std::string text) { return {Kind::NotFound, std::move(text)}; }
    static PageError other(std::string text) { return {Kind::Other, std::move(text)}; }
    static PageError forbidden(std::string text) { return {Kind::Forbidden, std::move(text)}; }

    // "未找到: text", "内部错误: text", "访问拒绝:text"
    std::string display() const;
    // NotFound("text")
    std::string debug() const;
    // The application error whose message is the display text. The kind does not travel
    // in a utils::Error; keep a page error in an HtmlError to keep its response code.
    utils::Error into_error() const { return utils::Error(display()); }
};

class ResponseCode {
public:
    enum class Kind { Custom, Ok, E400, E401, E403, E404, E406, E500 };

    ResponseCode(Kind kind) : kind_(kind) {}
    static ResponseCode custom(std::string text) {
        ResponseCode code(Kind::Custom);
        code.custom_ = std::move(text);
        return code;
    }

    Kind kind() const { return kind_; }
    // The carried text for Custom, "ok" for Ok, else the code's name ("E404").
    std::string display() const;
    // The HTTP status of an error page with this code (460 for Custom).
    int http_status() const;

    bool operator==(const ResponseCode&) const = default;

private:
    Kind kind_;
    std::string custom_;
};

}  // namespace tpls
