#include "sorvik-publish/src/preview/web_server.hpp"

namespace preview {

utils::Result<void> web_server(std::string, std::string) {
    return utils::fail("the web subcommand is not available yet");
}

}  // namespace preview
