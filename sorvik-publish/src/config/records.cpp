/*
 * Turns the YAML text of the site and theme configuration into typed records. Each parser builds a
 * document tree, then hands read_struct a table that ties a key to a record member and to the
 * reader for its value; the list readers do the same for nested entries. A failure at any depth
 * travels up as the Result's error, and the partly filled record is dropped with it.
 */
#include "sorvik-publish/src/config/records.hpp"

#include "base/src/yaml/parse.hpp"
#include "base/src/yaml/record.hpp"
#include "template-engine/src/value/value.hpp"

// Configuration read here becomes template data: both readers keep one nesting bound.
static_assert(utils::yaml::MAX_DEPTH == temra::value::kMaxDepth);

namespace config {
namespace {

using utils::yaml::field;
using utils::yaml::Node;
using utils::yaml::optional_field;
using utils::yaml::read_json_object;
using utils::yaml::read_string;
using utils::yaml::read_string_list;
using utils::yaml::read_string_map;
using utils::yaml::read_struct;

// The table refers to members of `loc`, which are filled in place, so `loc` may be returned only
// after `r` has been checked. An entry without "location" or "qs" is an error, while a missing
// "theme" leaves the member empty.
utils::Result<Location> read_location(const Node& node) {
    Location loc;
    auto r = read_struct(node, "Location", {
        field("location", loc.location, read_string_list),
        optional_field("theme", loc.theme, read_string),
        field("qs", loc.qs, read_string_map),
    });
    if (!r) return utils::fail(std::move(r.error()));
    return loc;
}

utils::Result<DirContext> read_dir_context(const Node& node) {
    DirContext dir;
    auto r = read_struct(node, "DirContext", {
        field("path", dir.path, read_string),
        field("url", dir.url, read_string),
    });
    if (!r) return utils::fail(std::move(r.error()));
    return dir;
}

// One bad entry fails the whole list, and with it the configuration that holds it.
utils::Result<std::vector<Location>> read_locations(const Node& node) {
    return utils::yaml::read_list(node, read_location);
}

utils::Result<std::vector<DirContext>> read_directories(const Node& node) {
    return utils::yaml::read_list(node, read_dir_context);
}

}  // namespace

utils::Result<ProjectConfig> parse_project_config(std::string_view text) {
    utils::yaml::NodePtr root = TRY(utils::yaml::parse_document(text));
    ProjectConfig c;
    // All three keys are optional, so a mapping with none of them still gives a record, its
    // members empty. The tree stays owned by `root` while it is read.
    auto r = read_struct(*root, "ProjectConfig", {
        optional_field("cfg", c.cfg, read_json_object),
        optional_field("context", c.context, read_locations),
        optional_field("directory", c.directory, read_directories),
    });
    if (!r) return utils::fail(std::move(r.error()));
    return c;
}

utils::Result<ThemeConfig> parse_theme_config(std::string_view text) {
    utils::yaml::NodePtr root = TRY(utils::yaml::parse_document(text));
    ThemeConfig c;
    // "name" and "repository" are required: a theme file lacking either is rejected even when its
    // "cfg" is well formed.
    auto r = read_struct(*root, "ThemeConfig", {
        field("name", c.name, read_string),
        optional_field("author", c.author, read_string),
        field("repository", c.repository, read_string),
        optional_field("demo", c.demo, read_string),
        optional_field("screenshots", c.screenshots, read_string_list),
        optional_field("cfg", c.cfg, read_json_object),
        optional_field("context", c.context, read_locations),
        optional_field("directory", c.directory, read_directories),
    });
    if (!r) return utils::fail(std::move(r.error()));
    return c;
}

}  // namespace config
