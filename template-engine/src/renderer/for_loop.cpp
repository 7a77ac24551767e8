#include "template-engine/src/renderer/for_loop.hpp"

#include <cstdio>
#include <cstdlib>

#include "template-engine/src/defect.hpp"
#include "template-engine/src/unicode/unicode.hpp"

namespace temra {

ForLoop ForLoop::from_array(std::string_view value_name, Val container) {
    ForLoop l;
    l.value_name = value_name;
    l.kind_ = Kind::Array;
    if (container.lent()) defect("a loop over a lent container");
    l.container_ = std::move(container);
    if (!l.container_->is_array()) defect("for loop container is not an array");
    l.len_ = l.container_->size();
    return l;
}

ForLoop ForLoop::from_string(std::string_view value_name, Val container) {
    ForLoop l;
    l.value_name = value_name;
    l.kind_ = Kind::String;
    if (container.lent()) defect("a loop over a lent container");
    l.container_ = std::move(container);
    const auto* s = l.container_->get_ptr<const Json::string_t*>();
    if (!s) defect("for loop container is not a string");
    l.bounds_ = unicode::grapheme_boundaries(*s);
    l.len_ = l.bounds_.size() - 1;
    return l;
}

ForLoop ForLoop::from_object(std::string_view key_name, std::string_view value_name, Val container) {
    ForLoop l;
    l.key_name = key_name;
    l.value_name = value_name;
    l.kind_ = Kind::Object;
    if (container.lent()) defect("a loop over a lent container");
    l.container_ = std::move(container);
    const auto* obj = l.container_->get_ptr<const Json::object_t*>();
    if (!obj) defect("for loop container is not an object");
    l.len_ = obj->size();
    l.member_ = obj->begin();
    return l;
}

void ForLoop::advance() {
    ++current;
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
            return Val::own(Json(s.substr(bounds_[current], bounds_[current + 1] - bounds_[current])));
        }
        case Kind::Object:
            return container_.view().part(member_->second);
    }
    defect("for loop kind");
}

const Json* ForLoop::current_item() const {
    if (current >= len_) defect("for loop item index past the end");
    switch (kind_) {
        case Kind::Array: return &(*container_->get_ptr<const Json::array_t*>())[current];
        case Kind::Object: return &member_->second;
        case Kind::String: return nullptr;
    }
    defect("for loop kind");
}

std::string_view ForLoop::current_key() const {
    if (kind_ != Kind::Object) defect("key asked of a loop without pairs");
    if (current >= len_) defect("for loop item index past the end");
    return member_->first;
}

}  // namespace temra
