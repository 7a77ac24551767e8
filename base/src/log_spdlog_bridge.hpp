#pragma once
// Routes records that libraries write through spdlog's default logger into the
// program's logger, so they pass the same filter and get the same line format.
namespace utils::log {

void route_spdlog();

}  // namespace utils::log
