#pragma once
// Template functions for the theme's published files:
//   assets(type="js"|"css", section=<entry point>, cdn=?)  script or style tags
//   imgsrc(file=<image path, "@/" optional>, cdn=?)          published image URL
//   assets_prefix(cdn=?)                                      the asset URL prefix
// All three answer is_safe true: their text goes into the page unescaped. An argument
// counts as a string only when it is a JSON string; any other `cdn` counts as absent.
#include <memory>
#include <optional>
#include <string>

#include "template-engine/src/extension/function.hpp"
#include "tpls/src/shared_context.hpp"

namespace tpls {

// `cdn` when present and not empty, else the registered settings' prefix, else "".
std::string cdn_prefix(const std::optional<std::string>& cdn);

class FuncAssets final : public temra::Function {
public:
    explicit FuncAssets(std::shared_ptr<const SharedContext> context) : context_(std::move(context)) {}
    temra::Result<temra::Json> call(const temra::Args& args) const override;
    bool is_safe() const override { return true; }
    // The tags are shared: each thread keeps the last ones it made per type and section
    // while the manifest and the CDN prefix stay the same.
    bool shares_result() const override { return true; }
    temra::Result<temra::SharedJson> call_shared(const temra::Args& args) const override;

private:
    std::shared_ptr<const SharedContext> context_;
};

class FuncImgSrc final : public temra::Function {
public:
    explicit FuncImgSrc(std::shared_ptr<const SharedContext> context) : context_(std::move(context)) {}
    temra::Result<temra::Json> call(const temra::Args& args) const override;
    bool is_safe() const override { return true; }

private:
    std::shared_ptr<const SharedContext> context_;
};

class FuncAssetsPrefix final : public temra::Function {
public:
    temra::Result<temra::Json> call(const temra::Args& args) const override;
    bool is_safe() const override { return true; }
};

}  // namespace tpls
