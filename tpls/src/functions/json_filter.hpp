#pragma once
// The filter `json`: a string holding exactly one JSON text, as a template value
// (object members sorted by key). is_safe is true.
#include "template-engine/src/extension/filter.hpp"

namespace tpls {

class FuncJson final : public temra::Filter {
public:
    temra::Result<temra::Json> filter(const temra::Json& value, const temra::Args& args) const override;
    bool is_safe() const override { return true; }
};

}  // namespace tpls
