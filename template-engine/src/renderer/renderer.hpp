#pragma once
// One render request: a template of a set, a context and the escaping decision.
#include <string>

#include "template-engine/src/context.hpp"
#include "template-engine/src/errors.hpp"
#include "template-engine/src/template.hpp"

namespace temra {

class Temra;

class Renderer {
public:
    Renderer(const Template& tpl, const Temra& temra, const Context& context, bool should_escape)
        : template_(tpl), temra_(temra), context_(context), should_escape_(should_escape) {}

    // The output text, or an Error whose message names where the render failed.
    Result<std::string> render() const;

private:
    const Template& template_;
    const Temra& temra_;
    const Context& context_;
    bool should_escape_;
};

}  // namespace temra
