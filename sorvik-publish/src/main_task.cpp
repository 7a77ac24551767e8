/*
 * Turns the command line into one subcommand run and its outcome into an exit code. main_task sets
 * up logging, parses the arguments and visits the command variant; the chosen branch passes its
 * result to job_done, which returns on success and otherwise logs and exits with 1. An export run
 * of serve is judged in run_serve instead, because it has a third outcome: finished, but with
 * failed pages.
 */
#include "sorvik-publish/src/main_task.hpp"

#include <cstdio>
#include <cstdlib>

#include "base/src/log.hpp"
#include "base/src/process.hpp"
#include "sorvik-publish/src/export/export_all.hpp"
#include "sorvik-publish/src/preview/serve.hpp"
#include "sorvik-publish/src/preview/web_server.hpp"
#include "sorvik-publish/src/theme/pack.hpp"
#include "sorvik-publish/src/theme/create_base.hpp"
#include "sorvik-publish/src/theme/install.hpp"

namespace app {

namespace {

constexpr const char* kTarget = "sorvik_publish";

// Merges several lambdas into one visitor for std::visit; the using line puts their call operators
// into one overload set. A command alternative without a matching lambda does not compile.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

// An unset variable gives nullopt, while one set to nothing gives an empty string, so the caller
// can tell them apart.
std::optional<std::string> getenv_text(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

void write_all(std::FILE* f, const std::string& text) {
    if (text.empty()) return;
    // The flush makes a write error, such as a full disk, show up here and not unnoticed at
    // process exit.
    if (std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fflush(f) != 0) {
        utils::defect("failed to write the command-line output");
    }
}

void run_serve(const cli::Commands::Serve& cmd) {
    config::ServeArgs args = serve_args_from(cmd);
    if (!args.export_) return job_done(preview::serve(std::move(args), true));

    // Applies when no start list was given: a base prefix of "/docs" gives "/docs/index.html".
    if (!args.start_urls) args.start_urls = std::vector<std::string>{args.get_base_prefix() + "/index.html"};
    // Every page fetched ends normally; failed pages exit 1 after the export's own
    // report; an error is logged with its chain.
    auto exported = export_::export_all(std::move(args));
    if (!exported) {
        LOG_ERROR(kTarget, "{}", exported.error().to_string());
        utils::exit_now(1);
    }
    if (!*exported) utils::exit_now(1);
}

}  // namespace

void job_done(const utils::Result<void>& outcome) {
    if (outcome) return;
    LOG_ERROR(kTarget, "{}", outcome.error().to_string());
    utils::exit_now(1);
}

// An option added to the serve command has to be copied here too, or the setting keeps its
// default.
config::ServeArgs serve_args_from(const cli::Commands::Serve& s) {
    config::ServeArgs a;
    a.dev_dir = s.dev_dir;
    a.theme = s.theme;
    a.work_dir = s.work_dir;
    a.dist_dir = s.dist_dir;
    a.cdn_prefix = s.cdn_prefix;
    a.base_prefix = s.base_prefix;
    a.listen = s.listen;
    a.export_ = s.export_;
    a.start_urls = s.start_urls;
    a.stop_urls = s.stop_urls;
    a.lang = s.lang;
    return a;
}

void main_task(const std::vector<std::string>& args) {
    utils::log::init_from_env();

    auto parsed = cli::Cli::parse(args, getenv_text);
    if (auto* exit = std::get_if<cli::ParseExit>(&parsed)) {
        write_all(stdout, exit->out);
        write_all(stderr, exit->err);
        // The code below counts on exit_now not returning: std::get would throw on a ParseExit.
        utils::exit_now(exit->code);
    }
    const auto& cli = std::get<cli::Cli>(parsed);
    if (!cli.command) {
        write_all(stdout, cli::Cli::root_help());
        return;
    }

    std::visit(
        Overloaded{
            [](const cli::Commands::Serve& s) { run_serve(s); },
            [](const cli::Commands::Web& w) { job_done(preview::web_server(w.work_dir, w.listen)); },
            [](const cli::Commands::Create& c) {
                job_done(theme::create_base_struct(c.base, c.work_dir, c.theme.value_or("vamto")));
            },
            [](const cli::Commands::Theme& t) {
                std::visit(Overloaded{
                               [](const cli::ThemeCommand::Add& a) { job_done(theme::install(a.work_dir, a.theme)); },
                               [](const cli::ThemeCommand::Pack& p) { job_done(theme::package_theme(p.dev_dir, p.dist_dir)); },
                           },
                           t.command.value);
            },
        },
        cli.command->value);
}

}  // namespace app
