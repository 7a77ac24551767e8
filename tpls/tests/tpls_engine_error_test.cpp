// The adapters between the engine's error and the program's error, both ways.
#include <gtest/gtest.h>

#include "tpls/src/engine_error.hpp"

namespace {

TEST(EngineErrorAdapter, ApplicationErrorAsEngineCause) {
    temra::Error app = temra::Error::chain("loading data", tpls::engine_cause(utils::Error("disk").context("reading x")));
    ASSERT_TRUE(app.source());
    EXPECT_EQ(app.source()->display(), "reading x");
    ASSERT_TRUE(app.source()->source());
    EXPECT_EQ(app.source()->source()->display(), "disk");
    EXPECT_FALSE(app.source()->source()->source());

    // Back again: every level keeps its place.
    EXPECT_EQ(tpls::from_engine_error(app).chain(), (std::vector<std::string>{"loading data", "reading x", "disk"}));
}

}  // namespace
