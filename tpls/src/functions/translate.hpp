#pragma once
// The template function `t`: a message key path in the visitor's language.
//   t(text=<key path>) or t("<key path>"), file=<fallback text>
// The language is the "__lang" argument the renderer passes from the page context
// ("default" when it is missing, not a string or empty). A missing message gives the
// key path back. is_safe is true: markup in a message reaches the page as markup.
// Each thread keeps the messages it looked up until the bundle is replaced.
#include "template-engine/src/extension/function.hpp"

namespace tpls {

class FuncTranslate final : public temra::Function {
public:
    temra::Result<temra::Json> call(const temra::Args& args) const override;
    bool is_safe() const override { return true; }
    // Messages are shared: each thread keeps those it looked up in the current bundle.
    bool shares_result() const override { return true; }
    temra::Result<temra::SharedJson> call_shared(const temra::Args& args) const override;
};

}  // namespace tpls
