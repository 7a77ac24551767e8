#include "tpls/src/engine_error.hpp"

#include <string>
#include <vector>

namespace tpls {

utils::Error from_engine_error(const temra::Error& error) {
    std::vector<std::string> chain{error.display()};
    for (temra::CausePtr cause = error.source(); cause; cause = cause->source()) chain.push_back(cause->display());
    utils::Error out(std::move(chain.back()));
    for (size_t i = chain.size() - 1; i-- > 0;) out.context(std::move(chain[i]));
    return out;
}

}  // namespace tpls
