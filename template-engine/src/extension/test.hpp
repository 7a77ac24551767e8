#pragma once
// The interface of a template test ("x is name(args)"). Shared and called concurrently
// like filters.
#include <memory>
#include <utility>

#include "template-engine/src/extension/args.hpp"
#include "template-engine/src/extension/from_callable.hpp"
#include "template-engine/src/errors.hpp"

namespace temra {

class Test {
public:
    virtual ~Test() = default;
    // `value` is nullptr when the tested name could not be looked up.
    virtual Result<bool> test(const Json* value, const ArgList& args) const = 0;
};

using TestPtr = std::shared_ptr<const Test>;

// A test made of a callable `Result<bool>(const Json*, const ArgList&)`.
template <class F>
TestPtr make_test(F fn) {
    return std::make_shared<const FromCallable<Test, F>>(std::move(fn), false);
}

}  // namespace temra
