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

class Function {
public:
    virtual ~Function() = default;
    virtual Result<Json> call(const Args& args) const = 0;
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
