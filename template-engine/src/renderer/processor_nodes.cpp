// Node rendering: texts, output tags, set tags, conditionals, loops, filter sections,
// includes, blocks with super(), and macro calls.
#include <fmt/format.h>

#include "template-engine/src/renderer/processor.hpp"
#include "template-engine/src/temra.hpp"
#include "template-engine/src/utils.hpp"
#include "template-engine/src/value/value.hpp"
#include "template-engine/src/try.hpp"

namespace temra {

// Walks a template's nodes and appends their output to a string. render_body runs a list through
// render_node, which hands loops, includes, blocks and filter sections to functions that call
// render_body again for their contents. They share the call stack, which holds variables and loop
// state, and the block stack, which tells super() where it stands. Both are popped only on
// success, so whoever swallows an error must restore them. Exceeding a nesting or time limit also
// sets depth_exceeded_, which keeps conditions from treating that error as false.
Result<void> Processor::stack_used_up() {
    depth_exceeded_ = true;
    return std::unexpected(Error::msg(fmt::format("Tags of '{}' are nested too deeply: the thread's stack is nearly used up",
                                                  call_stack_.active_template().name)));
}

// Called for each loop pass, include and macro call, the places where work can multiply. The clock
// is read only when the tick count is a multiple of kDeadlineStride, which keeps the check cheap
// but means an overrun is noticed some calls late.
Result<void> Processor::check_deadline() {
    if (++deadline_ticks_ % kDeadlineStride != 0) return {};
    if (std::chrono::steady_clock::now() < deadline_) return {};
    // The flag is shared with the nesting limits: without it, a condition on an identifier would
    // swallow the timeout as false and rendering would go on.
    depth_exceeded_ = true;
    auto ms = temra_.time_limit().count();
    // Whole seconds are shown as seconds: 2000 gives "2 s", while 1500 gives "1500 ms".
    std::string limit = ms % 1000 == 0 ? fmt::format("{} s", ms / 1000) : fmt::format("{} ms", ms);
    return std::unexpected(Error::msg(fmt::format("Rendering '{}' ran past its time limit of {}", template_.name, limit)));
}

Result<void> Processor::render_body(const ast::NodeList& nodes, std::string& out) {
    // The test comes before the increment, so kMaxBodyDepth bodies may be open at once and the
    // next one fails without having changed the counter.
    if (body_depth_ >= kMaxBodyDepth) {
        depth_exceeded_ = true;
        return std::unexpected(Error::msg(fmt::format("Tags of '{}' are nested more than {} levels deep",
                                                      call_stack_.active_template().name, kMaxBodyDepth)));
    }
    if (auto room = check_stack_room(); !room) return room;
    ++body_depth_;
    // The destructor lowers the depth on every way out, errors included. A condition can swallow
    // an error and carry on, and a count left too high would then bring the limit closer for the
    // rest of the render.
    struct Leave {
        size_t& depth;
        ~Leave() { --depth; }
    } leave{body_depth_};
    for (const ast::Node& node : nodes) {
        if (Result<void> r = render_node(node, out); !r) return r;
        // After a break or continue the remaining nodes are skipped, yet the body returns success.
        // Each enclosing body, such as that of an if inside the loop, sees the same state and
        // stops too, until render_for_loop deals with it.
        if (call_stack_.should_break_body()) break;
    }
    return {};
}

Result<void> Processor::render_node(const ast::Node& node, std::string& out) {
    namespace n = ast::nodes;
    switch (node.kind()) {
        case ast::NodeKind::Text:
            out += node.as<n::Text>().text;
            return {};
        case ast::NodeKind::Raw:
            out += node.as<n::Raw>().text;
            return {};
        case ast::NodeKind::VariableTag:
            return write_expression(node.as<n::VariableTag>().expr, out);
        case ast::NodeKind::SetTag: {
            const ast::Assignment& a = node.as<n::SetTag>().assignment;
            // The value is stored unescaped, so escaping is left to the place where the variable
            // is written. It is kept rather than lent, so that the assignment does not hang on the
            // variable it was read from.
            auto v = TEMRA_TRY(eval_no_escape(a.value));
            call_stack_.add_assignment(a.key, a.global, std::move(v).keep());
            return {};
        }
        case ast::NodeKind::If: {
            const ast::If& cond = node.as<n::If>().cond;
            // Branches are tried in order and the first true one ends the tag, so later conditions
            // are not evaluated. A condition that returns an error fails the tag instead of moving
            // on to the next branch.
            for (const ast::IfBranch& branch : cond.branches) {
                auto b = TEMRA_TRY(eval_as_bool(branch.condition));
                if (b) return render_body(branch.body, out);
            }
            if (cond.else_branch) return render_body(cond.else_branch->body, out);
            return {};
        }
        case ast::NodeKind::Forloop:
            return render_for_loop(node.as<n::Forloop>().loop, out);
        case ast::NodeKind::FilterSection:
            return render_filter_section(node.as<n::FilterSection>().section, out);
        case ast::NodeKind::IncludeTag:
            return render_include(node.as<n::IncludeTag>(), out);
        case ast::NodeKind::Block:
            return render_block(node.as<n::Block>().block, out);
        case ast::NodeKind::SuperTag:
            return render_super(out);
        case ast::NodeKind::BreakTag:
            // Nothing jumps here: the call only records the request in the call stack, and
            // render_body and render_for_loop act on it once this node has returned.
            return call_stack_.break_for_loop();
        case ast::NodeKind::ContinueTag:
            return call_stack_.continue_for_loop();
        // An extends tag met while nodes are being rendered is an error, as this walk does not
        // switch to a parent template.
        case ast::NodeKind::ExtendsTag:
            return std::unexpected(
                Error::msg(fmt::format("Inheritance in included templates is currently not supported: extended `{}`",
                                       node.as<n::ExtendsTag>().name)));
        case ast::NodeKind::MacroDefinition:
            return std::unexpected(Error::invalid_macro_def(node.as<n::MacroDefinition>().def.name));
        case ast::NodeKind::ImportMacroTag:
        case ast::NodeKind::CommentTag:
            return {};
    }
    return {};
}

Result<void> Processor::render_for_loop(const ast::Forloop& loop, std::string& out) {
    using K = ast::ExprKind;
    const ast::ExprVal& cval = loop.container.val;
    std::string container_name;
    // The name serves the error messages below, but the switch also limits what can be looped
    // over: a container of another kind, such as a text literal, is refused before it is
    // evaluated.
    switch (cval.kind()) {
        case K::Ident: container_name = cval.as_ident(); break;
        case K::FunctionCall: container_name = cval.as_function_call().name; break;
        case K::Array: container_name = "an array literal"; break;
        default:
            return std::unexpected(Error::msg(fmt::format(
                "Forloop containers have to be an ident or a function call (tried to iterate on '{}')",
                ast::debug_text(cval))));
    }
    Result<Val> container = eval_no_escape(loop.container);
    if (!container) return std::unexpected(std::move(container.error()));

    // A lent container stays lent unless the body may assign to the variable it came from.
    if (container->lent() && body_may_assign_below(loop.body)) *container = std::move(*container).keep();
    std::optional<ForLoop> state;
    const Json& c = container->get();
    if (c.is_string() || c.is_array()) {
        // A key and value pair is accepted for objects only, and objects insist on it. Both
        // mismatches are reported before the container is moved away.
        if (loop.key) {
            return std::unexpected(Error::msg(fmt::format(
                "Tried to iterate using key value on variable `{}`, but it isn't an object/map", container_name)));
        }
        // c refers into the container, so its type must be read before the move and c must not be
        // used afterwards. A text is iterated as well as an array.
        state = c.is_string() ? ForLoop::from_string(loop.value, std::move(*container))
                              : ForLoop::from_array(loop.value, std::move(*container));
    } else if (c.is_object()) {
        if (!loop.key) {
            return std::unexpected(Error::msg(fmt::format(
                "Tried to iterate using key value on variable `{}`, but it is missing a key", container_name)));
        }
        state = ForLoop::from_object(*loop.key, loop.value, std::move(*container));
    } else {
        return std::unexpected(Error::msg(
            fmt::format("Tried to iterate on a container (`{}`) that has a unsupported type", container_name)));
    }

    // The length is read before the state moves into the frame. It stays fixed for the whole loop.
    size_t n = state->len();
    if (n == 0) {
        // The else body runs for an empty container, before a loop frame is pushed, so the loop
        // variables do not exist in it.
        if (loop.else_body) return render_body(*loop.else_body, out);
        return {};
    }
    call_stack_.push_for_loop_frame(loop.value, std::move(*state));
    for (size_t i = 0; i < n; ++i) {
        if (Result<void> r = check_deadline(); !r) return r;
        if (Result<void> r = render_body(loop.body, out); !r) return r;
        // A break leaves before the loop state advances. A continue has only cut the body short,
        // so it goes on to the increment like a normal pass. With three elements and no break, the
        // increment runs three times, the last after the final body.
        if (call_stack_.should_break_for_loop()) break;
        if (Result<void> r = call_stack_.increment_for_loop(); !r) return r;
    }
    call_stack_.pop();
    return {};
}

Result<void> Processor::render_filter_section(const ast::FilterSection& section, std::string& out) {
    // The body goes into its own buffer because the filter needs the complete text. If the body
    // fails, nothing of it reaches the output.
    Result<std::string> body = render_to_string([&] { return "filter " + section.filter.name; },
                                                [&](std::string& buf) { return render_body(section.body, buf); });
    if (!body) return std::unexpected(std::move(body.error()));
    // For this filter name the text is appended unchanged, without going through filter
    // evaluation.
    if (section.filter.name == "safe") {
        out += *body;
        return {};
    }
    bool mark = false;
    // The body is passed as a text value, but the filter may return another type; append_output
    // turns that into output. No escaping is applied to the result.
    auto r = TEMRA_TRY(eval_filter(Json(std::move(*body)), section.filter, mark));
    value::append_output(out, r);
    return {};
}

Result<void> Processor::render_include(const ast::nodes::IncludeTag& include, std::string& out) {
    if (Result<void> r = check_deadline(); !r) return r;
    // The names are alternatives: the first template that exists is rendered and the rest are
    // ignored. With "a.html" absent and "b.html" present, only "b.html" is rendered. A failure
    // inside the chosen template does not lead to the next name.
    for (const std::string& name : include.names) {
        const Template* tpl = temra_.get_template(name);
        if (!tpl) continue;
        if (!macros_->contains(tpl->name)) {
            // The macro collection this render started with is not modified. The first include
            // that brings an unknown template creates a collection for this render from it, and
            // later includes add to the same one. From then on resolve_macro_site no longer uses
            // the thread's cache.
            if (!own_macros_) macros_ = &own_macros_.emplace(*macros_);
            if (Result<void> r = own_macros_->add_macros_from_template(temra_, *tpl); !r) return r;
        }
        // Includes and macro calls share this depth and its limit, so a template that includes
        // itself ends in an error instead of using up the stack.
        if (call_stack_.call_depth() >= kMaxCallDepth) {
            depth_exceeded_ = true;
            return std::unexpected(Error::msg(fmt::format(
                "Include of template '{}' is nested more than {} levels deep", name, kMaxCallDepth)));
        }
        call_stack_.push_include_frame(tpl->name, *tpl);
        if (Result<void> r = render_body(tpl->ast, out); !r) return r;
        call_stack_.pop();
        return {};
    }
    // The optional flag covers only the case that none of the names exist; errors inside an
    // included template were returned above. Otherwise the message lists all the names, as in
    // "[a.html, b.html]".
    if (include.optional) return {};
    std::string list = "[";
    for (size_t i = 0; i < include.names.size(); ++i) {
        if (i) list += ", ";
        list += include.names[i];
    }
    list += "]";
    return std::unexpected(Error::template_not_found(list));
}

// Level 0 is the template itself and level n is ancestors[n - 1], so level 1 reads index 0. The
// caller keeps level within the number of ancestors and handles a null result.
const Template* Processor::level_template(const Template& base, size_t level) const {
    if (level == 0) return &base;
    return temra_.get_template(base.ancestors[level - 1]);
}

Result<void> Processor::render_block(const ast::Block& block, std::string& out) {
    const Template& active = call_stack_.active_template();
    // The search starts at the active template and moves through its ancestors, so the definition
    // nearest to the template overrides the others. The bound is inclusive because level 0 is the
    // template itself: two ancestors give levels 0, 1 and 2.
    for (size_t level = 0; level <= active.ancestors.size(); ++level) {
        const Template* found = level_template(active, level);
        if (!found) return std::unexpected(Error::template_not_found(active.ancestors[level - 1]));
        const Template& t = *found;
        auto chain = t.block_chains.find(block.name);
        if (chain == t.block_chains.end()) continue;
        const ast::Block& def = chain->second.front().second;
        // A block reached again from inside its own body (through a filter section or an
        // if branch, where the duplicate check does not look) would recurse for ever.
        for (const BlockEntry& open : block_stack_) {
            // All four parts must match. A definition reached through super() has another level,
            // and the same block inside a further include or macro call has another call depth, so
            // neither counts as a repetition.
            if (open.block == block.name && open.tpl == t.name && open.level == level &&
                open.call_depth == call_stack_.call_depth()) {
                depth_exceeded_ = true;
                return std::unexpected(Error::msg(
                    fmt::format("Block `{}` of '{}' renders itself again while it is rendering", block.name, t.name)));
            }
        }
        if (block_stack_.capacity() == 0) block_stack_.reserve(4);
        // The entry tells super() which level to continue from and gives macro calls in the body
        // the template whose macros apply.
        block_stack_.push_back({block.name, t.name, level, call_stack_.call_depth()});
        if (Result<void> r = render_body(def.body, out); !r) return r;
        block_stack_.pop_back();
        return {};
    }
    // No template in the chain lists the block, so the body at hand is rendered. No entry is
    // pushed for it.
    return render_body(block.body, out);
}

Result<void> Processor::render_super(std::string& out) {
    if (!block_stack_.empty()) {
        // This is a copy because the push below may reallocate the stack, and a reference to the
        // last entry would then dangle.
        BlockEntry entry = block_stack_.back();
        // The search resumes one level past the definition being rendered. If a block is defined
        // at levels 0, 1 and 2, super() at level 0 renders level 1, and super() in that body
        // renders level 2. There the loop finds nothing more and the error at the end is returned.
        for (size_t next = entry.level + 1; next <= template_.ancestors.size(); ++next) {
            const Template* found = level_template(template_, next);
            if (!found) return std::unexpected(Error::template_not_found(template_.ancestors[next - 1]));
            const Template& t = *found;
            auto chain = t.block_chains.find(std::string(entry.block));
            if (chain == t.block_chains.end()) continue;
            const ast::Block& def = chain->second.front().second;
            block_stack_.push_back({entry.block, t.name, next, call_stack_.call_depth()});
            if (Result<void> r = render_body(def.body, out); !r) return r;
            block_stack_.pop_back();
            return {};
        }
    }
    return std::unexpected(Error::msg("Tried to use super() in the top level block"));
}

// Finds the macro and the source of each argument for a call, trying the thread's cache, then this
// render's list, then a full lookup. The caller uses the returned pointer while it evaluates
// arguments, which may resolve further macro calls, so the site must stay in place until then.
Result<const MacroSite*> Processor::resolve_macro_site(const ast::MacroCall& call, std::string_view lookup_name,
                                                       MacroSite& uncached) {
    // The thread's sites serve lookups in the set's own index (an include may have given
    // this render a collection of its own).
    MacroSiteCache* shared = thread_sites_ && !own_macros_ ? thread_sites_->get() : nullptr;
    if (shared) {
        if (const MacroSite* site = shared->find(macros_, &call, lookup_name)) return site;
    }
    // The lookup name is matched by address and length, not by content. Equal text stored
    // elsewhere merely misses and is resolved again.
    for (const MacroSite& site : macro_sites_)
        if (site.call == &call && site.lookup_name.data() == lookup_name.data() &&
            site.lookup_name.size() == lookup_name.size())
            return &site;
    Result<FoundMacro> found = macros_->lookup_macro(lookup_name, call.ns, call.name);
    if (!found) return std::unexpected(std::move(found.error()));
    MacroSite site{&call, lookup_name, found->def, found->tpl_name, found->tpl, {}};
    site.sources.reserve(site.def->args.size());
    for (const auto& [arg_name, default_value] : site.def->args) {
        auto given = call.args.find(arg_name);
        // An argument given in the call wins over the default. Null marks one that has neither; it
        // is not an error yet, since eval_macro_call reports it. The pointers refer into the call
        // and the definition, so nothing is copied.
        site.sources.push_back(given != call.args.end() ? &given->second : default_value ? &*default_value : nullptr);
    }
    if (shared) {
        // The shared cache may decline the site by returning null, in which case the render's own
        // list takes it.
        if (const MacroSite* kept = shared->add(macros_, site)) return kept;
    }
    // A render meets few call sites; one that meets very many resolves the rest each time.
    if (macro_sites_.size() >= kMaxMacroSites) {
        // The caller owns this storage, so the returned pointer remains valid after this function
        // ends.
        uncached = std::move(site);
        return &uncached;
    }
    macro_sites_.push_back(std::move(site));
    return &macro_sites_.back();
}

Result<void> Processor::eval_macro_call(const ast::MacroCall& call, std::string& out) {
    if (Result<void> r = check_deadline(); !r) return r;
    std::string_view lookup_name;
    // A call inside a block is looked up under the template that supplied the block's body.
    // Outside blocks, the root's name is used when the rendered template is not the root itself;
    // otherwise the active template's name is used.
    if (!block_stack_.empty()) {
        lookup_name = block_stack_.back().tpl;
    } else if (template_.name != root_->name) {
        lookup_name = root_->name;
    } else {
        lookup_name = call_stack_.active_template().name;
    }
    MacroSite uncached;
    auto site = TEMRA_TRY(resolve_macro_site(call, lookup_name, uncached));
    const ast::MacroDefinition& def = *site->def;

    FrameVars vars = call_stack_.take_vars();
    vars.reserve(def.args.size());
    size_t i = 0;
    for (const auto& [arg_name, default_value] : def.args) {
        // sources was filled by walking the same definition's arguments, so the running index
        // pairs each name with its own source.
        const ast::Expr* source = site->sources[i++];
        if (!source) {
            return std::unexpected(
                Error::msg(fmt::format("Macro `{}` is missing the argument `{}`", call.name, arg_name)));
        }
        // Arguments are evaluated before the macro frame is pushed, so they see the caller's
        // variables and not the macro's.
        auto v = TEMRA_TRY(eval_no_escape(*source));
        vars.emplace_back(arg_name, std::move(v));
    }

    if (!site->tpl) return std::unexpected(Error::template_not_found(site->tpl_name));
    if (call_stack_.call_depth() >= kMaxCallDepth) {
        depth_exceeded_ = true;
        return std::unexpected(Error::msg(fmt::format("Macro `{}::{}` is nested more than {} levels deep", call.ns,
                                                      call.name, kMaxCallDepth)));
    }
    // The new frame takes over the arguments and makes the macro's own template the active one
    // while its body renders.
    call_stack_.push_macro_frame(call.name, call.ns, std::move(vars), *site->tpl);
    if (Result<void> r = render_body(def.body, out); !r) return r;
    call_stack_.pop();
    return {};
}

}  // namespace temra
