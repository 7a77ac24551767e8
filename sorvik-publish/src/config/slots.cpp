#include "sorvik-publish/src/config/slots.hpp"

namespace config {

utils::Slot<ProjectConfig> PROJECT_CONFIG;
utils::Slot<ThemeConfig> THEME_CONFIG;

}  // namespace config
