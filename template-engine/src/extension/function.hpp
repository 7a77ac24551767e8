#pragma once
// The interface of a template function. Shared and called concurrently like filters.
#include <memory>
#include <utility>

#include "template-engine/src/extension/args.hpp"
#include "template-engine/src/extension/from_callable.hpp"
#include "template-engine/src/errors.hpp"

namespace temra {

// Base of any object a function offers through `shared_context`; a receiver recovers
// the concrete type with std::dynamic_pointer_cast.
class SharedContext {
public:
    virtual ~SharedContext() = default;
};

// A value built once and handed to many renders; nobody changes it while it is shared.
using SharedJson = std::shared_ptr<const Json>;

class Function {
public:
    virtual ~Function() = default;
    virtual Result<Json> call(const Args& args) const = 0;
    // True when the function keeps its results and gives them out through call_shared:
    // a render then reads the value in place, holding it until the render ends, instead
    // of owning a copy.
    virtual bool shares_result() const { return false; }
    // The same value as call, shared; never null. By default a copy of call's result.
    virtual Result<SharedJson> call_shared(const Args& args) const {
        Result<Json> r = call(args);
        if (!r) return std::unexpected(std::move(r.error()));
        return std::make_shared<const Json>(std::move(*r));
    }
    // True when the output must not be escaped again by automatic escaping.
    virtual bool is_safe() const { return false; }
    // An object shared with whoever holds the function; the engine never asks for it.
    virtual std::shared_ptr<SharedContext> shared_context() const { return nullptr; }
};

using FunctionPtr = std::shared_ptr<const Function>;

// A function made of a callable `Result<Json>(const Args&)`.
template <class F>
FunctionPtr make_function(F fn, bool safe = false) {
    return std::make_shared<const FromCallable<Function, F>>(std::move(fn), safe);
}

}  // namespace temra
