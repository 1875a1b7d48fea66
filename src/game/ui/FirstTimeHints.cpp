#include "game/ui/FirstTimeHints.h"

#include <cmath>
#include <cstddef>
#include <span>

#include "engine/i18n/Translate.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/GameManager.h"

namespace game {
namespace {

using Kind = EnemyEntry::Kind;

constexpr Kind kKinds[] = {Kind::bouncing, Kind::toggling, Kind::firing, Kind::following,
                           Kind::caterpillar};

// What the player calls them: by what they do on the field.
std::string ShownName(Kind kind) {
    switch (kind) {
        case Kind::bouncing:
            return engine::Tr("BOUNCER");
        case Kind::toggling:
            return engine::Tr("BLINKER");
        case Kind::firing:
            return engine::Tr("TURRET");
        case Kind::following:
            return engine::Tr("CHASER");
        case Kind::caterpillar:
            return engine::Tr("CATERPILLAR");
    }
    return engine::Tr("ENEMY");
}

/// "2 BLINKERS": the count in front of the plural, in the form the language gives `count`.
std::string ShownName(Kind kind, int count) {
    if (count == 1) return ShownName(kind);
    const auto n = static_cast<unsigned long>(count);
    std::string name;
    switch (kind) {
        case Kind::bouncing:
            name = engine::TrPlural("{0} BOUNCER", "{0} BOUNCERS", n);
            break;
        case Kind::toggling:
            name = engine::TrPlural("{0} BLINKER", "{0} BLINKERS", n);
            break;
        case Kind::firing:
            name = engine::TrPlural("{0} TURRET", "{0} TURRETS", n);
            break;
        case Kind::following:
            name = engine::TrPlural("{0} CHASER", "{0} CHASERS", n);
            break;
        case Kind::caterpillar:
            name = engine::TrPlural("{0} CATERPILLAR", "{0} CATERPILLARS", n);
            break;
    }
    if (name.empty()) return std::to_string(count) + " " + ShownName(kind);  // no kind of ours
    return engine::Substitute(name, {std::to_string(count)});
}

std::string Percent(float ratio) {
    return std::to_string(std::lround(ratio * 100.0f)) + "%";
}

/// "40%, 70%", "25%, 55%, 80%".
std::string Joined(const std::vector<float>& marks) {
    std::string out;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (i > 0) out += ", ";
        out += Percent(marks[i]);
    }
    return out;
}

// Short enough to read at a glance on a phone: "BOUNCER — FILL 60% TO POP IT",
// "2 BLINKERS — FILL 40%, 70%".
std::string CardText(Kind kind, int count, const std::vector<float>& marks) {
    const std::string name = ShownName(kind, count);
    // TRANSLATORS: {0} is an enemy's name, such as "BOUNCER" or "2 BLINKERS".
    if (marks.empty()) return engine::Substitute(engine::Tr("{0} \u2014 KEEP CLEAR"), {name});
    if (count == 1)
        // TRANSLATORS: {0} is an enemy's name, {1} the fill that pops it, such as "60%".
        return engine::Substitute(engine::Tr("{0} \u2014 FILL {1} TO POP IT"),
                                  {name, Percent(marks[0])});
    // TRANSLATORS: {0} is a number of enemies and their name, {1} the fills that pop them one by
    // one, such as "40%, 70%".
    return engine::Substitute(engine::Tr("{0} \u2014 FILL {1}"), {name, Joined(marks)});
}

}  // namespace

std::string FirstTimeHints::SeenKey(std::string_view name) {
    return "hint_seen_" + std::string(name);
}

bool FirstTimeHints::Seen(std::string_view name) {
    return engine::PlayerPrefs::GetInt(SeenKey(name), 0) == 1;
}

void FirstTimeHints::MarkSeen(std::string_view name) {
    engine::PlayerPrefs::SetInt(SeenKey(name), 1);
}

void FirstTimeHints::MarkEnemyCardsSeen() {
    for (Kind kind : kKinds) MarkSeen(EnemyKindName(kind));
}

const char* EnemyKindName(Kind kind) {
    switch (kind) {
        case Kind::bouncing:
            return "bouncing";
        case Kind::toggling:
            return "toggling";
        case Kind::firing:
            return "firing";
        case Kind::following:
            return "following";
        case Kind::caterpillar:
            return "caterpillar";
    }
    return "enemy";
}

std::vector<EnemyCard> EnemyCardsFor(int level, int pictureCount) {
    if (pictureCount <= 0 || level < 0) return {};
    const int picture = level % pictureCount;
    std::vector<Kind> slots;
    if (picture == 0 && level >= pictureCount) {
        slots = {Kind::toggling, Kind::toggling};  // the looped first picture's own pair
    } else {
        for (const EnemyEntry& e : LevelEnemies(picture)) slots.push_back(e.kind);
    }
    const std::span<const float> thresholds =
        GameManager::RemovalThresholds(static_cast<int>(slots.size()));

    std::vector<EnemyCard> cards;
    for (std::size_t k = 0; k < slots.size(); ++k) {
        bool first = true;
        for (std::size_t j = 0; j < k; ++j) first = first && slots[j] != slots[k];
        if (!first) continue;
        int count = 0;
        std::vector<float> marks;
        for (std::size_t j = k; j < slots.size(); ++j) {
            if (slots[j] != slots[k]) continue;
            ++count;
            if (j < thresholds.size()) marks.push_back(thresholds[j]);
        }
        cards.push_back({slots[k], CardText(slots[k], count, marks)});
    }
    return cards;
}

}  // namespace game
