/*
 * Converts error chains between the template engine and the program in both directions. One way
 * collects the texts of the linked causes and rebuilds them as nested context; the other presents
 * a list of texts as linked causes, each one step further into the same list.
 */
#include "tpls/src/engine_error.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "template-engine/src/debug_text.hpp"

namespace tpls {

namespace {

// One level of an application error's chain; the levels below it are its cause.
class AppErrorCause final : public temra::ErrorCause {
public:
    AppErrorCause(std::vector<std::string> chain, size_t level) : chain_(std::move(chain)), level_(level) {}
    std::string display() const override { return chain_[level_]; }
    // Prints the whole chain at whatever level it is called, unlike display, which gives one text.
    std::string debug() const override { return fmt::format("Error({})", temra::debug::quote_list(chain_)); }
    temra::CausePtr source() const override {
        if (level_ + 1 >= chain_.size()) return nullptr;
        return std::make_shared<AppErrorCause>(chain_, level_ + 1);
    }

private:
    std::vector<std::string> chain_;
    size_t level_;
};

}  // namespace

utils::Error from_engine_error(const temra::Error& error) {
    std::vector<std::string> chain{error.display()};
    for (temra::CausePtr cause = error.source(); cause; cause = cause->source()) chain.push_back(cause->display());
    utils::Error out(std::move(chain.back()));
    // Context wraps outwards, so the innermost text comes first: for [a, b, c] the error starts as
    // c, then gets b, then a. A single text skips the loop.
    for (size_t i = chain.size() - 1; i-- > 0;) out.context(std::move(chain[i]));
    return out;
}

temra::CausePtr engine_cause(const utils::Error& error) { return std::make_shared<const AppErrorCause>(error.chain(), 0); }

}  // namespace tpls
