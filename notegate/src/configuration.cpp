/*
 * Builds the starting settings that callers then adjust; the token stays unset, and client options
 * not assigned here keep their own defaults.
 */
#include "notegate/src/configuration.hpp"

#include <chrono>

namespace notegate {

Configuration Configuration::default_() {
    Configuration conf;
    conf.base_path = "http://127.0.0.1:9080/_tavlon/api";
    conf.user_agent = "notegate/1.0.0/cpp";
    conf.client.connect_timeout = std::chrono::seconds(10);
    conf.client.total_timeout = std::chrono::seconds(30);
    conf.client.max_redirects = 10;
    return conf;
}

}  // namespace notegate
