#pragma once
// The arguments that filters, functions and tests receive.
//
// `Args` is the named-argument map of a filter or function call. It either owns a
// value or refers to one that outlives the call (the render context's "__" entries are
// handed over by reference, never copied). Names are views into the template tree or
// the context unless set through `set`, which copies the name.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace temra {

using Json = nlohmann::json;

class Args {
public:
    class Entry {
    public:
        std::string_view name() const { return name_owned_ ? std::string_view(own_name_) : name_; }
        const Json& value() const { return ref_ ? *ref_ : own_; }

    private:
        friend class Args;
        std::string_view name_;
        std::string own_name_;
        bool name_owned_ = false;
        const Json* ref_ = nullptr;
        Json own_;
    };

    Args() = default;
    Args(Args&&) = default;
    Args& operator=(Args&&) = default;
    Args(const Args&) = default;
    Args& operator=(const Args&) = default;

    // The argument of that name, or nullptr.
    const Json* get(std::string_view name) const {
        for (const Entry& e : entries_)
            if (e.name() == name) return &e.value();
        return nullptr;
    }
    bool contains(std::string_view name) const { return get(name) != nullptr; }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    // Each replaces an argument of the same name.
    // Copies the name; owns the value.
    void set(std::string name, Json value) {
        Entry& e = slot(name);
        e.own_name_ = std::move(name);
        e.name_owned_ = true;
        e.ref_ = nullptr;
        e.own_ = std::move(value);
    }
    // The name must outlive the call; owns the value.
    void set_view(std::string_view name, Json value) {
        Entry& e = slot(name);
        e.ref_ = nullptr;
        e.own_ = std::move(value);
    }
    // Name and value must outlive the call.
    void set_ref(std::string_view name, const Json& value) {
        Entry& e = slot(name);
        e.ref_ = &value;
        e.own_ = Json();
    }
    void reserve(size_t n) { entries_.reserve(n); }

private:
    Entry& slot(std::string_view name) {
        for (Entry& e : entries_)
            if (e.name() == name) return e;
        Entry& e = entries_.emplace_back();
        e.name_ = name;
        return e;
    }
    std::vector<Entry> entries_;
};

// The argument list of a test, in the order written.
using ArgList = std::vector<Json>;

}  // namespace temra
