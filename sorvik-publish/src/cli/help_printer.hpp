#pragma once
// Help and usage text of a command in a CommandSpec tree.
#include <string>
#include <vector>

#include "sorvik-publish/src/cli/arg_decl.hpp"

namespace cli {

// `chain` runs from the root to the command whose help is shown.
std::string render_help(const std::vector<const CommandSpec*>& chain, bool long_form);
std::string render_usage(const std::vector<const CommandSpec*>& chain);

}  // namespace cli
