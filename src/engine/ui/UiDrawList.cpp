/*
 * Owns the single overlay list, created on first use.
 */
#include "engine/ui/UiDrawList.h"

namespace engine {

UiDrawList& CurrentUiDrawList() {
    static UiDrawList list;
    return list;
}

}  // namespace engine
