// The declared command tree: subcommands, options, environment fallbacks, defaults and
// the Chinese help texts.
#include "sorvik-publish/src/cli/cli.hpp"

namespace cli {

namespace {

// Serves as the root's short description and again as the first paragraph of the long one.
constexpr const char* kAbout =
    "Tavlon发布 <https://sorvik.dev> 页面结构、布局灵活自由，适用于官网、产品展示、博客(Blog)、内容管理(CMS)系统制作。";
constexpr const char* kFeatures =
    "特色功能： 简单易用的模板语法; 模板与数据分离; 数据源支持Json、Toml、Yaml; Javascript脚本扩展模板; "
    "多语言文字、图片支持; 自由站点结构; 支持开发预览，模板与多语言热加载; 图片自动提取。";

// Builds an option that takes one value. Passing `nullopt` for both the variable and the default
// leaves the option absent when the user does not give it. No short name is set, so it is reached
// by its long name only.
ArgSpec value(std::string id, std::string long_name, std::string value_name, std::optional<std::string> env,
              std::optional<std::string> default_value, std::string help, std::string long_help = "") {
    ArgSpec a;
    a.id = std::move(id);
    a.kind = ArgKind::Value;
    a.long_name = std::move(long_name);
    a.value_name = std::move(value_name);
    a.env = std::move(env);
    a.default_value = std::move(default_value);
    a.help = std::move(help);
    a.long_help = std::move(long_help);
    return a;
}

// Built as a single value and then switched to a list, which lets the option be repeated. It has
// no default, so it stays absent when neither the command line nor the variable sets it.
ArgSpec list(std::string id, std::string long_name, std::string value_name, std::string env, std::string help,
             std::string long_help = "") {
    ArgSpec a = value(std::move(id), std::move(long_name), std::move(value_name), std::move(env), std::nullopt,
                      std::move(help), std::move(long_help));
    a.kind = ArgKind::List;
    return a;
}

// Marked required and given neither variable nor default, so only the command line can supply it.
ArgSpec positional(std::string id, std::string value_name, std::string help) {
    ArgSpec a;
    a.id = std::move(id);
    a.kind = ArgKind::Positional;
    a.value_name = std::move(value_name);
    a.help = std::move(help);
    a.required = true;
    return a;
}

// Shared by several commands so that the id, variable and default stay the same in all of them.
ArgSpec work_dir() { return value("work_dir", "work-dir", "WORK_DIR", "SORVIK_WORK_DIR", "./", "工作目录"); }

CommandSpec serve() {
    // Filled in by hand because the helpers set neither a flag kind nor a short name. It has no
    // variable, so export mode can be switched on only from the command line.
    ArgSpec export_flag;
    export_flag.id = "export";
    export_flag.kind = ArgKind::Flag;
    export_flag.long_name = "export";
    export_flag.short_name = 'e';
    export_flag.help = "导出模式";

    CommandSpec c;
    c.name = "serve";
    c.about = "预览导出";
    // The order here is the order of the help output. The ids are read back by name when the
    // command record is built, so a renamed id must change in both places.
    c.args = {
        work_dir(),
        value("dev_dir", "dev-dir", "DEV_DIR", "SORVIK_DEV_DIR", std::nullopt, "开发根目录",
              "开发根目录\n\n优先级高于work目录"),
        value("dist_dir", "dist-dir", "DIST_DIR", "SORVIK_DIST_DIR", "./dist/", "导出目录"),
        value("theme", "theme", "THEME", "SORVIK_THEME", "dev", "主题名称"),
        value("cdn_prefix", "cdn-prefix", "CDN_PREFIX", "SORVIK_CDN_PREFIX", std::nullopt, "静态资源CDN前缀"),
        value("lang", "lang", "LANG", "SORVIK_LANG", std::nullopt, "国际化语言代码"),
        value("base_prefix", "base-prefix", "BASE_PREFIX", "SORVIK_BASE_PREFIX", "", "部署目录前缀"),
        value("listen", "listen", "LISTEN", "SORVIK_LISTEN", "127.0.0.1:9081", "服务监听地址"),
        export_flag,
        list("start_urls", "start-urls", "START_URLS", "SORVIK_START_URLS", "导出的入口地址列表。多个用空格分割。",
             "导出的入口地址列表。多个用空格分割。\n\n默认：/index.html"),
        list("stop_urls", "stop-urls", "STOP_URLS", "SORVIK_STOP_URLS", "忽略的地址前缀列表。多个用空格分割。"),
    };
    return c;
}

// Shares `SORVIK_LISTEN` and its default with `serve`, so setting the variable moves both commands
// to the new address.
CommandSpec web() {
    CommandSpec c;
    c.name = "web";
    c.about = "本地 Web 预览";
    c.args = {work_dir(), value("listen", "listen", "LISTEN", "SORVIK_LISTEN", "127.0.0.1:9081", "监听地址")};
    return c;
}

// The default theme differs from that of `serve`, but both read `SORVIK_THEME`. With the variable
// set, `create` uses its value instead of `vamto`.
CommandSpec create() {
    CommandSpec c;
    c.name = "create";
    c.about = "创建工作区";
    c.args = {positional("base", "BASE", "工作区名称"), work_dir(),
              value("theme", "theme", "THEME", "SORVIK_THEME", "vamto", "主题名称")};
    return c;
}

// Groups `pack` and `add`. In `pack` the development directory has a default, whereas in `serve`
// the same variable is optional and may leave the field empty.
CommandSpec theme() {
    CommandSpec pack;
    pack.name = "pack";
    pack.about = "打包模板";
    pack.args = {value("dev_dir", "dev-dir", "DEV_DIR", "SORVIK_DEV_DIR", "./src/", "模板开发目录"),
                 value("dist_dir", "dist-dir", "DIST_DIR", "SORVIK_DIST_DIR", "./dist/", "发布目录")};

    CommandSpec add;
    add.name = "add";
    add.about = "安装主题";
    // The id `theme` is a positional here and an option elsewhere. This causes no clash, since a
    // run matches the arguments of one of these commands only.
    add.args = {positional("theme", "THEME", "主题名称"), work_dir()};

    CommandSpec c;
    c.name = "theme";
    c.about = "主题管理";
    c.subcommands = {pack, add};
    // Makes the parser reject a bare `theme`, which the code that reads the second path entry
    // depends on.
    c.subcommand_required = true;
    return c;
}

// The root is the only command here with a version, and the parser accepts `-V` and `--version`
// only before a subcommand.
CommandSpec root() {
    CommandSpec c;
    c.name = "sorvik-publish";
    c.about = kAbout;
    c.long_about = std::string(kAbout) + "\n\n" + kFeatures;
    c.author = "Sorvik Team";
    c.version = SORVIK_VERSION;  // the project version of the build
    c.subcommands = {serve(), web(), create(), theme()};
    return c;
}

}  // namespace

const CommandSpec& Cli::command_tree() {
    // Built on the first call and kept until the program ends, so pointers to its commands stay
    // valid. The language makes this first initialisation thread-safe.
    static const CommandSpec tree = root();
    return tree;
}

}  // namespace cli
