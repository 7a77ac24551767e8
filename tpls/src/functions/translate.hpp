#pragma once
// The template function `t`: a message key path in the visitor's language.
//   t(text=<key path>) or t("<key path>"), file=<fallback text>
// The language is the "__lang" argument the renderer passes from the page context
// ("default" when it is missing, not a string or empty). A missing message gives the
// key path back. is_safe is true: markup in a message reaches the page as markup.
#include "template-engine/src/extension/function.hpp"

namespace tpls {

class FuncTranslate final : public temra::Function {
public:
    temra::Result<temra::Json> call(const temra::Args& args) const override;
    bool is_safe() const override { return true; }
};

}  // namespace tpls
