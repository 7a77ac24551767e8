#pragma once
// The argument lists of one render's filter and function calls, kept from call to call:
// a call takes the list of its nesting level (a call inside another call's arguments
// takes the next one), fills it and hands it back emptied with its room kept.
#include <memory>
#include <vector>

#include "template-engine/src/extension/args.hpp"

namespace temra {

class ArgsPool {
public:
    class Lease {
    public:
        explicit Lease(ArgsPool& pool) : pool_(pool), args_(pool.acquire()) {}
        ~Lease() {
            args_.clear();
            --pool_.used_;
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Args& args() { return args_; }

    private:
        ArgsPool& pool_;
        Args& args_;
    };

private:
    Args& acquire() {
        if (used_ < lists_.size()) return *lists_[used_++];
        return grow();
    }
    Args& grow() {
        lists_.push_back(std::make_unique<Args>());
        return *lists_[used_++];
    }

    std::vector<std::unique_ptr<Args>> lists_;
    size_t used_ = 0;
};

}  // namespace temra
