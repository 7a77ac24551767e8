#pragma once
// ds(src=…, post=?, cache_secs=?, bearer=?, format=?, json_payload=?, csv_delimiter=?):
// one JSON, YAML, TOML or CSV document as a template value, read from the theme's data
// folder "_sorvik/_source/" (the visitor's language variant first) or fetched over HTTP
// or HTTPS, remote bodies optionally cached for `cache_secs` seconds.
#include <memory>

#include "template-engine/src/extension/function.hpp"
#include "tpls/src/shared_context.hpp"

namespace tpls {

class FuncDataSource final : public temra::Function {
public:
    explicit FuncDataSource(std::shared_ptr<const SharedContext> context) : context_(std::move(context)) {}
    temra::Result<temra::Json> call(const temra::Args& args) const override;
    bool is_safe() const override { return true; }

private:
    std::shared_ptr<const SharedContext> context_;
};

}  // namespace tpls
