/*
 * Looks up the file path of the installed face closest to a fontconfig pattern; when a step fails
 * the result stays empty.
 */
#include "engine/ui/FontMatch.h"

#include <fontconfig/fontconfig.h>

namespace engine::ui::detail {

std::string MatchFont(const char* pattern) {
    // A private configuration, destroyed again: the lookup runs once and nothing of
    // fontconfig stays behind.
    std::string out;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) return out;
    if (FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern))) {
        // Both substitutions have to run before FcFontMatch, which expects a pattern already
        // completed by the configuration's rules and the defaults.
        FcConfigSubstitute(config, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pat, &result)) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr)
                out = reinterpret_cast<const char*>(file);
            // `file` points into `match`, so the path is copied to `out` before this.
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pat);
    }
    FcConfigDestroy(config);
    return out;
}

}  // namespace engine::ui::detail
