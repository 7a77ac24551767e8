/*
 * Steps through the items of an array, the grapheme clusters of a string or the members of an
 * object behind one interface. A factory takes over the container, insists on its JSON type and
 * fixes the length; the accessors then read the item at the current index and advance moves on.
 * Reading past the end is a defect, so callers compare current with len() first. A separate walk
 * over a loop body's syntax tree tells whether running it might assign to a frame beneath the
 * loop.
 */
#include "template-engine/src/renderer/for_loop.hpp"

#include <cstdio>
#include <cstdlib>

#include "template-engine/src/defect.hpp"
#include "template-engine/src/unicode/unicode.hpp"

namespace temra {

ForLoop ForLoop::from_array(std::string_view value_name, Val container) {
    ForLoop l;
    // Kept as a view, so the text of the name must outlive the loop.
    l.value_name = value_name;
    l.kind_ = Kind::Array;
    l.container_ = std::move(container);
    if (!l.container_->is_array()) defect("for loop container is not an array");
    l.len_ = l.container_->size();
    return l;
}

ForLoop ForLoop::from_string(std::string_view value_name, Val container) {
    ForLoop l;
    l.value_name = value_name;
    l.kind_ = Kind::String;
    l.container_ = std::move(container);
    const auto* s = l.container_->get_ptr<const Json::string_t*>();
    if (!s) defect("for loop container is not a string");
    // Items lie between neighbouring boundaries: offsets 0, 1 and 2 for "ab" make two items. At
    // least one boundary is required, because the subtraction would wrap on an empty list.
    l.bounds_ = unicode::grapheme_boundaries(*s);
    l.len_ = l.bounds_.size() - 1;
    return l;
}

ForLoop ForLoop::from_object(std::string_view key_name, std::string_view value_name, Val container) {
    ForLoop l;
    l.key_name = key_name;
    l.value_name = value_name;
    l.kind_ = Kind::Object;
    l.container_ = std::move(container);
    const auto* obj = l.container_->get_ptr<const Json::object_t*>();
    if (!obj) defect("for loop container is not an object");
    l.len_ = obj->size();
    // Points into the object itself, whose members must stay in place while the loop runs.
    l.member_ = obj->begin();
    return l;
}

void ForLoop::advance() {
    ++current;
    // With two members, the iterator reaches the second when current becomes 1 and the end when it
    // becomes 2. Further calls leave it there, as incrementing an end iterator is undefined.
    if (kind_ == Kind::Object && current <= len_) ++member_;
    state = LoopState::Normal;
}

Val ForLoop::current_value() const {
    if (current >= len_) defect("for loop item index past the end");
    switch (kind_) {
        case Kind::Array: {
            const Json& item = (*container_->get_ptr<const Json::array_t*>())[current];
            return container_.view().part(item);
        }
        case Kind::String: {
            const std::string& s = *container_->get_ptr<const Json::string_t*>();
            // Boundaries are byte offsets: with 0, 3, 4 and current 1, one byte is taken from
            // offset 3. A cluster has no JSON value of its own in the container, hence the new
            // owned string.
            return Val::own(Json(s.substr(bounds_[current], bounds_[current + 1] - bounds_[current])));
        }
        case Kind::Object:
            return container_.view().part(member_->second);
    }
    defect("for loop kind");
}

// current_item answers for arrays while the index is in range, so an array loop comes here only
// past its end and stops at the defect. Strings give nullptr, and the caller has to use
// current_value for them.
const Json* ForLoop::other_item() const {
    if (current >= len_) defect("for loop item index past the end");
    switch (kind_) {
        case Kind::Array: return &(*container_->get_ptr<const Json::array_t*>())[current];
        case Kind::Object: return &member_->second;
        case Kind::String: return nullptr;
    }
    defect("for loop kind");
}

// The view refers to the key inside the container and is valid only as long as that member is.
std::string_view ForLoop::current_key() const {
    if (kind_ != Kind::Object) defect("key asked of a loop without pairs");
    if (current >= len_) defect("for loop item index past the end");
    return member_->first;
}

bool body_may_assign_below(const ast::NodeList& body) {
    namespace n = ast::nodes;
    // Walked with a list of its own: bodies may nest deeper than the stack allows.
    std::vector<const ast::NodeList*> pending{&body};
    while (!pending.empty()) {
        // Refers to the list in the tree and not to the slot in pending, so popping the slot and
        // pushing more lists during the loop do not disturb it.
        const ast::NodeList& nodes = *pending.back();
        pending.pop_back();
        for (const ast::Node& node : nodes) {
            switch (node.kind()) {
                case ast::NodeKind::SetTag:
                    // A plain set stays in the loop's own frame. A global one counts even inside a
                    // nested loop, because the assignment passes over every loop frame.
                    if (node.as<n::SetTag>().assignment.global) return true;
                    break;
                case ast::NodeKind::Block:
                case ast::NodeKind::SuperTag:
                    return true;
                case ast::NodeKind::If: {
                    const ast::If& cond = node.as<n::If>().cond;
                    // Conditions are not evaluated: a global set in a branch that may never run
                    // still gives true.
                    for (const ast::IfBranch& branch : cond.branches) pending.push_back(&branch.body);
                    if (cond.else_branch) pending.push_back(&cond.else_branch->body);
                    break;
                }
                case ast::NodeKind::Forloop: {
                    const ast::Forloop& loop = node.as<n::Forloop>().loop;
                    pending.push_back(&loop.body);
                    if (loop.else_body) pending.push_back(&*loop.else_body);
                    break;
                }
                case ast::NodeKind::FilterSection:
                    pending.push_back(&node.as<n::FilterSection>().section.body);
                    break;
                default:
                    break;
            }
        }
    }
    return false;
}

}  // namespace temra
