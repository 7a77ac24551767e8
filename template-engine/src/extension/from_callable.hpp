#pragma once
// One wrapper that makes a filter, a function or a test of a plain callable.
//
// FromCallable<Interface, F> derives from the interface and declares the call of all
// three with their exact signatures. The one the interface declares virtual overrides
// it and forwards to the callable; the other two are plain members that are never
// called and so never compiled.
#include <utility>

#include "template-engine/src/errors.hpp"
#include "template-engine/src/extension/args.hpp"

namespace temra {

template <class Interface, class F>
class FromCallable final : public Interface {
public:
    FromCallable(F fn, bool safe) : fn_(std::move(fn)), safe_(safe) {}

    Result<Json> filter(const Json& value, const Args& args) const { return fn_(value, args); }
    Result<Json> call(const Args& args) const { return fn_(args); }
    Result<bool> test(const Json* value, const ArgList& args) const { return fn_(value, args); }
    bool is_safe() const { return safe_; }

private:
    F fn_;
    bool safe_;
};

}  // namespace temra
