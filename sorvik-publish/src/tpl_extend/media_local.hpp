#pragma once
// `media_local(url=…)`: a remote resource downloaded once into assets/external/ under
// the SHA-256 of its URL and the extension of its detected type, answered as its public
// URL and, for images, its pixel size. Only http and https are fetched, with at most 10
// redirects, 30 s and 100 MiB; a resource of no detectable type is kept without
// extension and not fetched again.
#include "template-engine/src/extension/function.hpp"

namespace tpl_extend {

class FuncMediaLocal final : public temra::Function {
public:
    temra::Result<temra::Json> call(const temra::Args& args) const override;
    bool is_safe() const override { return true; }
};

}  // namespace tpl_extend
