/*
 * Makes the program's logger the destination of spdlog's default logger. route_spdlog() installs a
 * logger with a single sink; the sink translates the level of a record, asks enabled() whether it
 * passes the filter and hands the payload to write().
 */
#include "base/src/log_spdlog_bridge.hpp"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <mutex>

#include "base/src/log.hpp"

namespace utils::log {

namespace {

Level from_spdlog(spdlog::level::level_enum l) {
    switch (l) {
        case spdlog::level::trace: return Level::Trace;
        case spdlog::level::debug: return Level::Debug;
        case spdlog::level::info: return Level::Info;
        case spdlog::level::warn: return Level::Warn;
        // Level has nothing above Error, so critical records share it.
        case spdlog::level::err:
        case spdlog::level::critical: return Level::Error;
        default: return Level::Off;
    }
}

class ForwardSink final : public spdlog::sinks::base_sink<std::mutex> {
protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        Level level = from_spdlog(msg.level);
        std::string_view target(msg.logger_name.data(), msg.logger_name.size());
        // The logger made in route_spdlog() has an empty name, so its records are filtered and
        // shown under "spdlog".
        if (target.empty()) target = "spdlog";
        if (level == Level::Off || !enabled(level, target)) return;
        write(level, target, std::string_view(msg.payload.data(), msg.payload.size()));
    }
    void flush_() override { flush(); }
};

}  // namespace

void route_spdlog() {
    auto logger = std::make_shared<spdlog::logger>("", std::make_shared<ForwardSink>());
    // Our filter decides; spdlog passes everything on.
    logger->set_level(spdlog::level::trace);
    spdlog::set_default_logger(std::move(logger));
}

}  // namespace utils::log
