#pragma once
// The arguments that filters, functions and tests receive.
//
// `Args` is the named-argument map of a filter or function call. Each argument either
// owns its value or refers to one that outlives the call (the render context's "__"
// entries are handed over by reference, never copied). Names are views into the
// template tree or the context, except those given to `set`, which are copied. The
// first few arguments live inline, so a typical call allocates nothing.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "template-engine/src/extension/val.hpp"

namespace temra {

using Json = nlohmann::json;

class Args {
public:
    class Entry {
    public:
        std::string_view name() const { return name_; }
        const Json& value() const { return value_.get(); }

    private:
        friend class Args;
        std::string_view name_;
        Val value_;
    };

    class iterator {
    public:
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(const Args* a, size_t i) : args_(a), i_(i) {}
        const Entry& operator*() const { return args_->at(i_); }
        const Entry* operator->() const { return &args_->at(i_); }
        iterator& operator++() {
            ++i_;
            return *this;
        }
        iterator operator++(int) {
            iterator t = *this;
            ++i_;
            return t;
        }
        bool operator==(const iterator& o) const { return i_ == o.i_; }

    private:
        const Args* args_ = nullptr;
        size_t i_ = 0;
    };

    Args() = default;
    // A copy holds the shared tail's arguments as its own.
    Args(const Args& other)
        : inline_(other.inline_), more_(other.more_), size_(other.size_), names_(other.names_) {
        if (!other.tail_) return;
        for (size_t i = 0; i < other.tail_->size(); ++i) {
            const Entry& e = other.tail_->at(i);
            append(e.name_).value_ = e.value_;
        }
    }
    Args& operator=(const Args& other) {
        if (this != &other) *this = Args(other);
        return *this;
    }
    // A moved-from Args is empty.
    Args(Args&& other) noexcept
        : inline_(std::move(other.inline_)),
          more_(std::move(other.more_)),
          size_(std::exchange(other.size_, 0)),
          names_(std::move(other.names_)),
          tail_(std::exchange(other.tail_, nullptr)) {}
    Args& operator=(Args&& other) noexcept {
        inline_ = std::move(other.inline_);
        more_ = std::move(other.more_);
        size_ = std::exchange(other.size_, 0);
        names_ = std::move(other.names_);
        tail_ = std::exchange(other.tail_, nullptr);
        return *this;
    }

    // The argument of that name, or nullptr.
    const Json* get(std::string_view name) const {
        const Entry* e = find(name);
        return e ? &e->value() : nullptr;
    }
    bool contains(std::string_view name) const { return find(name) != nullptr; }
    size_t size() const { return size_ + (tail_ ? tail_->size_ : 0); }
    bool empty() const { return size() == 0; }
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, size()); }

    // Follows the list's own arguments with those of `tail`, without copying them. The
    // tail must outlive this list (and hold no tail itself), and neither list may hold
    // or be given a name the other holds.
    void share_tail(const Args& tail) { tail_ = &tail; }

    // Each replaces an argument of the same name.
    // Copies the name; owns the value.
    void set(std::string name, Json value) {
        auto owned = std::make_shared<const std::string>(std::move(name));
        names_.push_back(owned);
        set_view(*owned, std::move(value));
    }
    // The name must outlive the call; owns the value.
    void set_view(std::string_view name, Json value) { slot(name).value_ = Val::own(std::move(value)); }
    // Name and value must outlive the call.
    void set_ref(std::string_view name, const Json& value) { slot(name).value_ = Val::borrow(value); }
    // The same for a name the list does not hold yet (the caller knows), without the search.
    void add_view(std::string_view name, Json value) { append(name).value_ = Val::own(std::move(value)); }
    void add_ref(std::string_view name, const Json& value) { append(name).value_ = Val::borrow(value); }

    // Empties the list and keeps its room, so that the caller can fill it again without
    // allocating.
    void clear() {
        for (size_t i = 0; i < size_ && i < kInline; ++i) inline_[i].value_ = Val();
        size_ = 0;
        more_.clear();
        names_.clear();
        tail_ = nullptr;
    }

private:
    static constexpr size_t kInline = 6;

    const Entry& at(size_t i) const {
        if (i >= size_) return tail_->at(i - size_);
        return i < kInline ? inline_[i] : more_[i - kInline];
    }
    const Entry& own(size_t i) const { return i < kInline ? inline_[i] : more_[i - kInline]; }
    Entry& own(size_t i) { return i < kInline ? inline_[i] : more_[i - kInline]; }
    const Entry* find(std::string_view name) const {
        for (size_t i = 0; i < size_; ++i)
            if (own(i).name_ == name) return &own(i);
        return tail_ ? tail_->find(name) : nullptr;
    }
    Entry& slot(std::string_view name) {
        for (size_t i = 0; i < size_; ++i)
            if (own(i).name_ == name) return own(i);
        return append(name);
    }
    Entry& append(std::string_view name) {
        if (size_ >= kInline) more_.emplace_back();
        Entry& e = own(size_++);
        e.name_ = name;
        return e;
    }

    std::array<Entry, kInline> inline_;
    std::vector<Entry> more_;
    size_t size_ = 0;
    // Copies share the names given to `set`, which keeps their views valid.
    std::vector<std::shared_ptr<const std::string>> names_;
    const Args* tail_ = nullptr;
};

// The argument list of a test, in the order written.
using ArgList = std::vector<Json>;

}  // namespace temra
