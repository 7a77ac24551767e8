#pragma once
// Boost 1.74's Beast speaks boost::string_view; these convert at the boundary.
#include <boost/beast/core/string.hpp>

#include <string_view>

namespace http {

inline boost::beast::string_view to_beast(std::string_view s) { return {s.data(), s.size()}; }
inline std::string_view to_std(boost::beast::string_view s) { return {s.data(), s.size()}; }

}  // namespace http
