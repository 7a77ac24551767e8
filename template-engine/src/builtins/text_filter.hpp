#pragma once
// A filter whose result is always a text that it can append to a buffer. An output tag
// whose last filter is one of these has the text written straight into the page (or
// into a reused buffer when it is escaped) instead of through a new value.
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

#include "template-engine/src/extension/filter.hpp"

namespace temra::builtins {

class TextFilter final : public Filter {
public:
    // Appends the result to `out`; on a failure `out` may hold part of it.
    using WriteFn = Result<void> (*)(const Json& value, const Args& args, std::string& out);

    explicit TextFilter(WriteFn write) : write_(write) {}

    Result<Json> filter(const Json& value, const Args& args) const override {
        std::string out;
        if (Result<void> r = write_(value, args, out); !r) return std::unexpected(std::move(r.error()));
        return Json(std::move(out));
    }
    Result<void> write(const Json& value, const Args& args, std::string& out) const { return write_(value, args, out); }

    // `filter` as a text filter, or nullptr when it is another kind.
    static const TextFilter* of(const Filter& filter) {
        return typeid(filter) == typeid(TextFilter) ? static_cast<const TextFilter*>(&filter) : nullptr;
    }

private:
    WriteFn write_;
};

inline FilterPtr make_text_filter(TextFilter::WriteFn write) { return std::make_shared<const TextFilter>(write); }

}  // namespace temra::builtins
