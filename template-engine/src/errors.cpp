/*
 * Builds the engine's errors and writes them as a display text or a debug text. The factories pair
 * a kind with an optional cause, and foreign errors first pass through `cause_of`, which wraps
 * them as nodes of the same cause chain. `display` looks at the kind alone, while `debug` also
 * descends into the cause. Nodes are held through shared pointers to const, so copies of an error
 * share one chain.
 */
#include "template-engine/src/errors.hpp"

#include <fmt/format.h>

#include "template-engine/src/debug_text.hpp"

namespace temra {
namespace {

// Gathers the call operators of several lambdas in one object, so that `std::visit` picks one by
// the kind's type. As no lambda here is generic, a kind added to `ErrorKind` fails to compile
// until both visits below handle it.
template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};

// The debug text holds only the quoted message; a cause beneath it is reached through `source()`
// and does not show in the debug output.
class TextCause final : public ErrorCause {
public:
    TextCause(std::string display, CausePtr source) : display_(std::move(display)), source_(std::move(source)) {}
    std::string display() const override { return display_; }
    std::string debug() const override { return debug::quote(display_); }
    CausePtr source() const override { return source_; }

private:
    std::string display_;
    CausePtr source_;
};

// A leaf of the chain: `source()` is inherited and returns null. It owns its copy of the error, so
// it can outlive the exception it came from.
class JsonCause final : public ErrorCause {
public:
    explicit JsonCause(JsonError error) : error_(std::move(error)) {}
    std::string display() const override { return error_.message; }
    std::string debug() const override {
        return fmt::format("JsonError {{ id: {}, message: {} }}", error_.id, debug::quote(error_.message));
    }

private:
    JsonError error_;
};

// Keeps the code rather than its text, and asks the code's category for the message at each call.
// Also a leaf of the chain.
class IoCause final : public ErrorCause {
public:
    explicit IoCause(std::error_code code) : code_(code) {}
    std::string display() const override { return code_.message(); }
    std::string debug() const override {
        return fmt::format("Os {{ code: {}, message: {} }}", code_.value(), debug::quote(code_.message()));
    }

private:
    std::error_code code_;
};

// Copies the text out of `what()`, whose storage belongs to the exception and goes away with it.
JsonError to_json_error(const nlohmann::json::exception& e) { return JsonError{e.id, e.what()}; }

}  // namespace

Error::Error(const nlohmann::json::exception& e) : Error(error_kind::Json{to_json_error(e)}) {}

// The other `chain` overloads convert their cause with `cause_of` and end here.
Error Error::chain(std::string_view message, CausePtr cause) {
    return Error(error_kind::Msg{std::string(message)}, std::move(cause));
}
// The inner error becomes a node with its own kind and cause intact, so nothing below it is lost,
// unlike with `msg`.
Error Error::chain(std::string_view message, Error cause) { return chain(message, cause_of(std::move(cause))); }
Error Error::chain(std::string_view message, const nlohmann::json::exception& cause) {
    return chain(message, cause_of(cause));
}
Error Error::chain(std::string_view message, std::error_code cause) { return chain(message, cause_of(cause)); }

Error Error::circular_extend(std::string_view tpl, std::vector<std::string> inheritance_chain) {
    return Error(error_kind::CircularExtend{std::string(tpl), std::move(inheritance_chain)});
}
Error Error::missing_parent(std::string_view current, std::string_view parent) {
    return Error(error_kind::MissingParent{std::string(current), std::string(parent)});
}
Error Error::template_not_found(std::string_view name) {
    return Error(error_kind::TemplateNotFound{std::string(name)});
}
// The display text names only the function; the reason for the failure is found in the cause.
// `call_filter` and `call_test` work the same way.
Error Error::call_function(std::string_view name, Error cause) {
    return Error(error_kind::CallFunction{std::string(name)}, cause_of(std::move(cause)));
}
Error Error::call_filter(std::string_view name, Error cause) {
    return Error(error_kind::CallFilter{std::string(name)}, cause_of(std::move(cause)));
}
Error Error::call_test(std::string_view name, Error cause) {
    return Error(error_kind::CallTest{std::string(name)}, cause_of(std::move(cause)));
}
Error Error::invalid_macro_def(std::string_view name) {
    return Error(error_kind::InvalidMacroDefinition{std::string(name)});
}
// The code goes in twice: the kind needs it for the display text, and the cause lets a walk along
// `source()` reach it. `json` differs in that its error has no cause.
Error Error::io_error(std::error_code code) { return Error(error_kind::Io{code}, cause_of(code)); }
Error Error::json(const nlohmann::json::exception& e) { return Error(e); }

std::string Error::display() const {
    using namespace error_kind;
    return std::visit(
        Overloaded{
            [](const Msg& k) { return k.message; },
            [](const CircularExtend& k) {
                // The list keeps its quotes and brackets inside the backticks: templates a and b
                // give `["a", "b"]`.
                return fmt::format("Circular extend detected for template '{}'. Inheritance chain: `{}`", k.tpl,
                                   debug::quote_list(k.inheritance_chain));
            },
            [](const MissingParent& k) {
                return fmt::format("Template '{}' is inheriting from '{}', which doesn't exist or isn't loaded.",
                                   k.current, k.parent);
            },
            [](const TemplateNotFound& k) { return fmt::format("Template '{}' not found", k.name); },
            [](const FilterNotFound& k) { return fmt::format("Filter '{}' not found", k.name); },
            [](const TestNotFound& k) { return fmt::format("Test '{}' not found", k.name); },
            [](const InvalidMacroDefinition& k) { return fmt::format("Invalid macro definition: `{}`", k.name); },
            [](const FunctionNotFound& k) { return fmt::format("Function '{}' not found", k.name); },
            [](const Json& k) { return k.error.message; },
            [](const CallFunction& k) { return fmt::format("Function call '{}' failed", k.name); },
            [](const CallFilter& k) { return fmt::format("Filter call '{}' failed", k.name); },
            [](const CallTest& k) { return fmt::format("Test call '{}' failed", k.name); },
            [](const Io& k) {
                return fmt::format("Io error while writing rendered value to output: {}", k.code.message());
            },
            [](const Utf8Conversion& k) {
                return fmt::format("UTF-8 conversion error occured while rendering template: {}", k.context);
            },
        },
        kind_);
}

// Runs through the whole chain by recursion. A filter error "date" over the message "bad" gives
// Error { kind: CallFilter("date"), source: Some(Error { kind: Msg("bad"), source: None }) }.
std::string Error::debug() const {
    using namespace error_kind;
    using debug::quote;
    // The Json kind borrows a temporary `JsonCause` so that it reads the same as a JSON error
    // standing as a cause. The Io kind shows only the message; the number appears in the cause
    // that `io_error` adds.
    std::string kind = std::visit(
        Overloaded{
            [](const Msg& k) { return fmt::format("Msg({})", quote(k.message)); },
            [](const CircularExtend& k) {
                return fmt::format("CircularExtend {{ tpl: {}, inheritance_chain: {} }}", quote(k.tpl),
                                   debug::quote_list(k.inheritance_chain));
            },
            [](const MissingParent& k) {
                return fmt::format("MissingParent {{ current: {}, parent: {} }}", quote(k.current), quote(k.parent));
            },
            [](const TemplateNotFound& k) { return fmt::format("TemplateNotFound({})", quote(k.name)); },
            [](const FilterNotFound& k) { return fmt::format("FilterNotFound({})", quote(k.name)); },
            [](const TestNotFound& k) { return fmt::format("TestNotFound({})", quote(k.name)); },
            [](const InvalidMacroDefinition& k) { return fmt::format("InvalidMacroDefinition({})", quote(k.name)); },
            [](const FunctionNotFound& k) { return fmt::format("FunctionNotFound({})", quote(k.name)); },
            [](const Json& k) { return fmt::format("Json({})", JsonCause(k.error).debug()); },
            [](const CallFunction& k) { return fmt::format("CallFunction({})", quote(k.name)); },
            [](const CallFilter& k) { return fmt::format("CallFilter({})", quote(k.name)); },
            [](const CallTest& k) { return fmt::format("CallTest({})", quote(k.name)); },
            [](const Io& k) { return fmt::format("Io({})", quote(k.code.message())); },
            [](const Utf8Conversion& k) {
                return fmt::format("Utf8Conversion {{ context: {} }}", quote(k.context));
            },
        },
        kind_);
    // The virtual call lets each node write itself, and a node without a cause ends the recursion.
    std::string source = source_ ? fmt::format("Some({})", source_->debug()) : "None";
    return fmt::format("Error {{ kind: {}, source: {} }}", kind, source);
}

// An `Error` is itself an `ErrorCause`, so it needs no adapter, only a place on the heap.
CausePtr cause_of(Error error) { return std::make_shared<const Error>(std::move(error)); }
// Takes the library's base exception, so parse, type and range errors alike are reduced to their
// id and text.
CausePtr cause_of(const nlohmann::json::exception& error) {
    return std::make_shared<const JsonCause>(to_json_error(error));
}
CausePtr cause_of(std::error_code code) { return std::make_shared<const IoCause>(code); }
// A null `source` makes the text the last link of the chain.
CausePtr text_cause(std::string display, CausePtr source) {
    return std::make_shared<const TextCause>(std::move(display), std::move(source));
}

}  // namespace temra
