#pragma once
// The configuration module: records, slots, loads and lookups.
#include "sorvik-publish/src/config/load.hpp"
#include "sorvik-publish/src/config/lookups.hpp"
#include "sorvik-publish/src/config/records.hpp"
#include "sorvik-publish/src/config/slots.hpp"
