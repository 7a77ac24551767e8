/*
 * Checks is_within on pairs of paths: a folder contains itself and what lies below it, but not
 * /data/srcx, which merely shares its leading text.
 */
#include <gtest/gtest.h>

#include "base/src/file_path.hpp"

TEST(IsWithin, ComparesWholeComponents) {
    const std::vector<std::tuple<const char*, const char*, bool>> cases = {
        {"/data/src/a.json", "/data/src", true},
        {"/data/src", "/data/src", true},
        {"/data/srcx/a.json", "/data/src", false},
        {"/data", "/data/src", false},
        {"/etc/passwd", "/data/src", false},
    };
    for (const auto& [path, folder, inside] : cases) EXPECT_EQ(utils::is_within(path, folder), inside) << path;
}
