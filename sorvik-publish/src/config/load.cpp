/*
 * Takes each configuration file through reading, parsing and storing, where a failed step returns
 * its error at once and skips the rest.
 */
#include "sorvik-publish/src/config/load.hpp"

#include "sorvik-publish/src/config/read_text_file.hpp"
#include "sorvik-publish/src/config/records.hpp"
#include "sorvik-publish/src/config/slots.hpp"

namespace config {

utils::Result<void> load_config(const std::filesystem::path& path) {
    std::string text = TRY(read_text_file(path));
    ProjectConfig record = TRY_CTX(parse_project_config(text), "parse config file failed");
    // Stored last, once the whole record has parsed, so a broken file cannot replace a working
    // configuration.
    PROJECT_CONFIG.store(std::move(record));
    return {};
}

utils::Result<void> load_theme_config(const std::filesystem::path& path) {
    std::string text = TRY(read_text_file(path));
    ThemeConfig record = TRY_CTX(parse_theme_config(text), "parse config file failed");
    THEME_CONFIG.store(std::move(record));
    return {};
}

}  // namespace config
