#pragma once
// The application error: a chain of context messages over a root cause, and the result
// type every fallible operation outside the template engine returns.
#include <expected>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace utils {

class Error {
public:
    explicit Error(std::string cause) { chain_.push_back(std::move(cause)); }

    // An error whose cause is an operating-system error code (its message text).
    static Error from_code(std::error_code ec) { return Error(ec.message()); }
    static Error from_errno(int err) { return from_code(std::error_code(err, std::generic_category())); }

    // Adds an outer context message; the chain reads outermost first.
    Error&& context(std::string msg) && {
        chain_.insert(chain_.begin(), std::move(msg));
        return std::move(*this);
    }
    Error& context(std::string msg) & {
        chain_.insert(chain_.begin(), std::move(msg));
        return *this;
    }

    // Outermost message first, root cause last.
    const std::vector<std::string>& chain() const { return chain_; }
    const std::string& message() const { return chain_.front(); }
    const std::string& root_cause() const { return chain_.back(); }

    // "outer: inner: cause"
    std::string to_string() const {
        std::string out;
        for (size_t i = 0; i < chain_.size(); ++i) {
            if (i) out += ": ";
            out += chain_[i];
        }
        return out;
    }

    // The structured multi-line form: each layer a record of its context message and
    // its source, down to the root cause.
    //   Error {
    //       context: "outer",
    //       source: "cause",
    //   }
    std::string debug() const {
        std::string out;
        debug_from(out, 0, 0);
        return out;
    }

    bool operator==(const Error&) const = default;

private:
    static void quote(std::string& out, const std::string& text) {
        out += '"';
        for (char c : text) {
            if (c == '"' || c == '\\') out += '\\';
            if (c == '\n') {
                out += "\\n";
                continue;
            }
            out += c;
        }
        out += '"';
    }
    void debug_from(std::string& out, size_t layer, size_t depth) const {
        if (layer + 1 == chain_.size()) return quote(out, chain_[layer]);
        const std::string pad((depth + 1) * 4, ' ');
        out += "Error {\n" + pad + "context: ";
        quote(out, chain_[layer]);
        out += ",\n" + pad + "source: ";
        debug_from(out, layer + 1, depth + 1);
        out += ",\n" + std::string(depth * 4, ' ') + "}";
    }

    std::vector<std::string> chain_;
};

template <class T = void>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string cause) { return std::unexpected(Error(std::move(cause))); }
inline std::unexpected<Error> fail(Error e) { return std::unexpected(std::move(e)); }
inline std::unexpected<Error> fail_code(std::error_code ec) { return std::unexpected(Error::from_code(ec)); }

// Wraps a failed result's error in one more context message; success passes through.
template <class T>
Result<T> with_context(Result<T>&& r, std::string msg) {
    if (!r) return std::unexpected(std::move(r.error()).context(std::move(msg)));
    return std::move(r);
}

}  // namespace utils

// TRY(expr): evaluates a Result; on failure returns its error from the enclosing
// function, else yields the value (GNU statement expression).
#define TRY(expr)                                                        \
    ({                                                                   \
        auto&& try_result_ = (expr);                                     \
        if (!try_result_) return std::unexpected(std::move(try_result_.error())); \
        std::move(*try_result_);                                         \
    })

// TRY_CTX(expr, msg): as TRY, adding a context message on failure.
#define TRY_CTX(expr, msg)                                               \
    ({                                                                   \
        auto&& try_result_ = (expr);                                     \
        if (!try_result_)                                                \
            return std::unexpected(std::move(try_result_.error()).context(msg)); \
        std::move(*try_result_);                                         \
    })
