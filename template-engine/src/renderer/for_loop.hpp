#pragma once
// The state of one for loop over an array, a string (by extended grapheme clusters) or
// an object (members in key order).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "template-engine/src/extension/val.hpp"
#include "template-engine/src/tree/ast.hpp"

namespace temra {

enum class LoopState { Normal, Break, Continue };

class ForLoop {
public:
    static ForLoop from_array(std::string_view value_name, Val container);
    static ForLoop from_string(std::string_view value_name, Val container);
    // Borrowed or owned object; the key name is the first of the two loop names.
    static ForLoop from_object(std::string_view key_name, std::string_view value_name, Val container);

    size_t len() const { return len_; }
    // The current item: borrowed when the container is borrowed, else lent from the
    // container this loop owns (strings always give an owned cluster).
    Val current_value() const;
    // The current item in place for loops over arrays and objects, nullptr for strings;
    // `container_borrowed` tells whether it is borrowed or lent.
    const Json* current_item() const {
        if (kind_ == Kind::Array && current < len_) return &(*container_->get_ptr<const Json::array_t*>())[current];
        return other_item();
    }
    bool container_borrowed() const { return container_.borrowed(); }
    // The current member's key (object loops only).
    std::string_view current_key() const;

    std::optional<std::string_view> key_name;
    std::string_view value_name;
    size_t current = 0;
    LoopState state = LoopState::Normal;

    // Advances to the next item.
    void advance();

private:
    enum class Kind { Array, String, Object };
    const Json* other_item() const;
    Kind kind_ = Kind::Array;
    Val container_;
    size_t len_ = 0;
    std::vector<size_t> bounds_;  // grapheme boundaries of a string container
    Json::object_t::const_iterator member_;
};

// Whether rendering a loop body may assign to a frame below the loop (a set_global; a
// block or super(), whose body comes from elsewhere, counts as one too), which could
// replace the variable a lent container came from. Includes and macro calls assign only
// in frames of their own.
bool body_may_assign_below(const ast::NodeList& body);

}  // namespace temra
