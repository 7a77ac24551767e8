#pragma once
// The program's main task: logging set-up, command line, dispatch of one subcommand,
// and the exit code of its outcome.
#include <string>
#include <vector>

#include "base/src/error.hpp"
#include "sorvik-publish/src/cli/cli.hpp"
#include "sorvik-publish/src/config/serve_args.hpp"

namespace app {

// Ends a subcommand: success returns; an error is logged as one ERROR line with the
// whole chain and the process exits with code 1.
void job_done(const utils::Result<void>& outcome);

// The serve settings of a parsed `serve` command, field by field.
config::ServeArgs serve_args_from(const cli::Commands::Serve& serve);

// Runs on the main thread; returns when the subcommand succeeded.
void main_task(const std::vector<std::string>& args);

}  // namespace app
