// Logged values are escaped so one event stays one line; the message text is kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/src/log.hpp"

namespace {

using utils::log::escape_controls;
using utils::log::format_values;

TEST(LogValues, ControlCharactersAreEscaped) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain text", "plain text"},
        {"/x\n2099-01-01T00:00:00Z ERROR forged", "/x\\n2099-01-01T00:00:00Z ERROR forged"},
        {"a\r\nb", "a\\r\\nb"},
        {"tab\there", "tab\\there"},
        {std::string("nul\0end", 7), "nul\\u{0}end"},
        {"\x1b[31mred", "\\u{1b}[31mred"},
        {"del\x7f", "del\\u{7f}"},
        // C1 controls as UTF-8; other non-ASCII text and stray bytes pass through.
        {"next\xc2\x85line \xc2\x9b", "next\\u{85}line \\u{9b}"},
        {"caf\xc3\xa9 \xe6\xa8\xa1 \xff", "caf\xc3\xa9 \xe6\xa8\xa1 \xff"},
        {"\\n stays", "\\n stays"},
    };
    for (const auto& c : cases) EXPECT_EQ(escape_controls(c.in), c.out) << c.in;
}

TEST(LogValues, MessageTextIsKeptAndEveryValueEscaped) {
    std::string path = "/x\n2099 ERROR";
    std::string_view view = "v\r";
    EXPECT_EQ(format_values("GET: {}, query: {}\n{}", path, view, "lit\n"), "GET: /x\\n2099 ERROR, query: v\\r\nlit\\n");
    // Format specifications still apply to the value before it is escaped.
    EXPECT_EQ(format_values("[{:>4}] [{:x}] {}", "a\n", 255, 1.5), "[  a\\n] [ff] 1.5");
    EXPECT_EQ(format_values("{}", std::filesystem::path("a\nb").string()), "a\\nb");
}

}  // namespace
