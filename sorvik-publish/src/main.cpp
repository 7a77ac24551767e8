// Temporary entry until the command line lands.
#include "base/src/log.hpp"
#include "base/src/process.hpp"

int main() {
    LOG_ERROR("sorvik_publish", "not built yet");
    utils::exit_now(1);
}
