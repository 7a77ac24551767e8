#pragma once
// The 64-bit key of a JSON value: SipHash-1-3 with both keys zero over a fixed byte
// stream of the value, so objects with the same members in another written order share
// a key, while 1 and "1" do not.
#include <cstdint>

#include <nlohmann/json.hpp>

#include "template-engine/src/extension/args.hpp"

namespace tpls {

std::uint64_t json_hash(const nlohmann::json& value);

// The json_hash of the object that holds every argument of a call, computed without
// building that object.
std::uint64_t args_hash(const temra::Args& args);

}  // namespace tpls
