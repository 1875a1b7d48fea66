#pragma once

#include <string>
#include <string_view>

namespace engine {

/// `utf8` in capitals, character by character as Unicode maps them ("über" → "ÜBER", "ñ" →
/// "Ñ", "¿qué?" → "¿QUÉ?"), whatever the process's locale; German ß becomes "SS" ("straße" →
/// "STRASSE"), as German writes words in capitals. Bytes that are not UTF-8 are kept as they
/// are. Any thread; cost: one pass over the text.
std::string UpperCase(std::string_view utf8);

}  // namespace engine
