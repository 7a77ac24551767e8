#pragma once
// The interface of a template filter. A registered filter is shared by every template
// set that holds it and may be called from several render threads at once: it must be
// stateless or synchronise its own state.
#include <memory>
#include <utility>

#include "template-engine/src/extension/args.hpp"
#include "template-engine/src/extension/from_callable.hpp"
#include "template-engine/src/errors.hpp"

namespace temra {

class Filter {
public:
    virtual ~Filter() = default;
    // The filtered value, or an Error.
    virtual Result<Json> filter(const Json& value, const Args& args) const = 0;
    // True when the output must not be escaped again by automatic escaping.
    virtual bool is_safe() const { return false; }
};

using FilterPtr = std::shared_ptr<const Filter>;

// A filter made of a callable `Result<Json>(const Json&, const Args&)`.
template <class F>
FilterPtr make_filter(F fn, bool safe = false) {
    return std::make_shared<const FromCallable<Filter, F>>(std::move(fn), safe);
}

}  // namespace temra
