#pragma once
// application/x-www-form-urlencoded serialisation of a text's UTF-8 bytes: ASCII letters,
// digits and "*-._" stay, a space becomes "+", every other byte "%XX" (upper case).
#include <string>
#include <string_view>

namespace notegate::apis {

std::string urlencode(std::string_view text);

}  // namespace notegate::apis
