#pragma once
// The response mapper of the preview server's assets route.
#include "sorvik-publish/src/http/response.hpp"
#include "sorvik-publish/src/http/static_files.hpp"

namespace preview {

// Corrects the Content-Type of an asset answer by sniffing the file below the assets
// source directory of the current serve settings; without settings or without that
// directory the answer passes unchanged.
http::Response set_header(const http::ServedFile& served, http::Response res);

}  // namespace preview
