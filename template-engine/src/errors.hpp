#pragma once
// The template engine's error: a kind with the data that kind needs, plus an optional
// cause. Its display text is the kind's text alone; the story behind it is told by
// walking the causes with source().
#include <concepts>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace temra {

// Anything that can stand in an error's cause chain: display text, debug text and its
// own optional cause. Causes are immutable, so sharing them between threads is safe.
class ErrorCause {
public:
    virtual ~ErrorCause() = default;
    virtual std::string display() const = 0;
    virtual std::string debug() const = 0;
    virtual std::shared_ptr<const ErrorCause> source() const { return nullptr; }
};
using CausePtr = std::shared_ptr<const ErrorCause>;

// A JSON reading or conversion error, as the JSON library reported it.
struct JsonError {
    int id = 0;
    std::string message;
    bool operator==(const JsonError&) const = default;
};

namespace error_kind {
struct Msg {
    std::string message;
    bool operator==(const Msg&) const = default;
};
struct CircularExtend {
    std::string tpl;
    std::vector<std::string> inheritance_chain;
    bool operator==(const CircularExtend&) const = default;
};
struct MissingParent {
    std::string current;
    std::string parent;
    bool operator==(const MissingParent&) const = default;
};
struct TemplateNotFound {
    std::string name;
    bool operator==(const TemplateNotFound&) const = default;
};
struct FilterNotFound {
    std::string name;
    bool operator==(const FilterNotFound&) const = default;
};
struct TestNotFound {
    std::string name;
    bool operator==(const TestNotFound&) const = default;
};
struct InvalidMacroDefinition {
    std::string name;
    bool operator==(const InvalidMacroDefinition&) const = default;
};
struct FunctionNotFound {
    std::string name;
    bool operator==(const FunctionNotFound&) const = default;
};
struct Json {
    JsonError error;
    bool operator==(const Json&) const = default;
};
struct CallFunction {
    std::string name;
    bool operator==(const CallFunction&) const = default;
};
struct CallFilter {
    std::string name;
    bool operator==(const CallFilter&) const = default;
};
struct CallTest {
    std::string name;
    bool operator==(const CallTest&) const = default;
};
struct Io {
    std::error_code code;
    bool operator==(const Io&) const = default;
};
struct Utf8Conversion {
    std::string context;
    bool operator==(const Utf8Conversion&) const = default;
};
}  // namespace error_kind

// Variants in this order.
using ErrorKind = std::variant<error_kind::Msg, error_kind::CircularExtend, error_kind::MissingParent,
                               error_kind::TemplateNotFound, error_kind::FilterNotFound,
                               error_kind::TestNotFound, error_kind::InvalidMacroDefinition,
                               error_kind::FunctionNotFound, error_kind::Json, error_kind::CallFunction,
                               error_kind::CallFilter, error_kind::CallTest, error_kind::Io,
                               error_kind::Utf8Conversion>;

class Error final : public ErrorCause {
public:
    explicit Error(ErrorKind kind, CausePtr source = nullptr)
        : kind_(std::move(kind)), source_(std::move(source)) {}

    // Conversions: a text becomes a Msg, a JSON error a Json error; no cause.
    Error(std::string message) : Error(error_kind::Msg{std::move(message)}) {}
    Error(std::string_view message) : Error(error_kind::Msg{std::string(message)}) {}
    Error(const char* message) : Error(error_kind::Msg{std::string(message)}) {}
    Error(const nlohmann::json::exception& e);

    // Msg holding the display text of the value; an Error given as value contributes its
    // display text only and its cause is dropped.
    static Error msg(std::string_view message) { return Error(error_kind::Msg{std::string(message)}); }
    template <class E>
        requires std::derived_from<E, ErrorCause>
    static Error msg(const E& value) {
        return Error(error_kind::Msg{value.display()});
    }

    // Msg holding the text, over a cause.
    static Error chain(std::string_view message, CausePtr cause);
    static Error chain(std::string_view message, Error cause);
    static Error chain(std::string_view message, const nlohmann::json::exception& cause);
    static Error chain(std::string_view message, std::error_code cause);

    static Error circular_extend(std::string_view tpl, std::vector<std::string> inheritance_chain);
    static Error missing_parent(std::string_view current, std::string_view parent);
    static Error template_not_found(std::string_view name);
    static Error call_function(std::string_view name, Error cause);
    static Error call_filter(std::string_view name, Error cause);
    static Error call_test(std::string_view name, Error cause);
    static Error invalid_macro_def(std::string_view name);
    static Error io_error(std::error_code code);
    static Error json(const nlohmann::json::exception& e);

    const ErrorKind& kind() const { return kind_; }
    template <class K>
    bool is() const { return std::holds_alternative<K>(kind_); }

    std::string display() const override;
    std::string debug() const override;
    CausePtr source() const override { return source_; }
    std::string to_string() const { return display(); }

private:
    ErrorKind kind_;
    CausePtr source_;
};

template <class T = void>
using Result = std::expected<T, Error>;

// Cause adapters for the error values the system chains under engine errors.
CausePtr cause_of(Error error);
CausePtr cause_of(const nlohmann::json::exception& error);
CausePtr cause_of(std::error_code code);
// A cause that is only a text (and an optional cause of its own).
CausePtr text_cause(std::string display, CausePtr source = nullptr);

}  // namespace temra
