#pragma once
// The template side of local media: the `thumbnail` filter publishes an image of the
// distribution directory and answers {url, width, height}; the `media_dimension`
// function reads an image's size without publishing it.
#include "template-engine/src/extension/args.hpp"
#include "template-engine/src/errors.hpp"

namespace tpl_extend {

temra::Result<temra::Json> thumbnail_filter(const temra::Json& value, const temra::Args& args);
temra::Result<temra::Json> image_dimension(const temra::Args& args);

}  // namespace tpl_extend
