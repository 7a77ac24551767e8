#pragma once
// Read access to a note service for themes:
//   tavlon_items(config=…, path_id=?, page=?, limit=?)  the notes of a zone, paged
//   tavlon_item(config=…, id=…)                          one note with its HTML
// `config` is an object with api_base (optional), zone_id and access_token, or an array
// of those three in that order. Every call makes one request; nothing is cached.
#include <memory>

#include "template-engine/src/extension/function.hpp"
#include "tpls/src/shared_context.hpp"

namespace tpls {

class FuncTavlonItems final : public temra::Function {
public:
    explicit FuncTavlonItems(std::shared_ptr<const SharedContext> context) : context_(std::move(context)) {}
    temra::Result<temra::Json> call(const temra::Args& args) const override;
    bool is_safe() const override { return true; }

private:
    std::shared_ptr<const SharedContext> context_;
};

class FuncTavlonItem final : public temra::Function {
public:
    explicit FuncTavlonItem(std::shared_ptr<const SharedContext> context) : context_(std::move(context)) {}
    temra::Result<temra::Json> call(const temra::Args& args) const override;
    bool is_safe() const override { return true; }

private:
    std::shared_ptr<const SharedContext> context_;
};

}  // namespace tpls
