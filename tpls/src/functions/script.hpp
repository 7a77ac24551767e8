#pragma once
// script(content=<JavaScript> | file=<path below the JavaScript module directory>, …):
// runs the script in a fresh QuickJS runtime with the other named arguments (none of the
// "__" context entries) as the global `args`, and returns its completion value as JSON.
// Each call is bounded in memory, stack and time; a file must lie inside the module
// directory.
#include "template-engine/src/extension/function.hpp"

namespace tpls {

class FuncScript final : public temra::Function {
public:
    temra::Result<temra::Json> call(const temra::Args& args) const override;
    bool is_safe() const override { return true; }
};

}  // namespace tpls
