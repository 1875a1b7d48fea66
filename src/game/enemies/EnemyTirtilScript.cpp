/*
 * Crawls a three-part enemy over the field in timed one-unit moves. Update counts the seconds and
 * starts waitAndMove, which draws a direction, casts a ray that way from the head and goes on only
 * while canWalk holds. It then turns the parts and stores the travel in crawlDelta_, which
 * CrawlStep reads at each of four steps. Routines may overlap, so crawlId_ marks the newest as the
 * one allowed to move the parts. Init must run first, because Update does nothing until startMove
 * is set.
 */
#include "game/enemies/EnemyTirtilScript.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/time/Random.h"
#include "engine/time/Time.h"

namespace game {

namespace {
constexpr const char* kOutlineTag = "outlineCube";
constexpr float kRestAfterCrawl = 0.5f;
}  // namespace

EnemyTirtilScript::CrawlDirection EnemyTirtilScript::DirectionOf(std::int32_t draw) {
    // A draw of 130 becomes 100 and so forward; -5 becomes 0 and so right.
    draw = std::clamp<std::int32_t>(draw, 0, 100);
    if (draw <= 25) return CrawlDirection::right;
    if (draw <= 50) return CrawlDirection::left;
    if (draw <= 75) return CrawlDirection::back;
    return CrawlDirection::forward;
}

// These are world axes, while the probe follows the head's own; the two agree while the head
// itself stays unrotated.
engine::Vec3 EnemyTirtilScript::HalfStep(CrawlDirection direction) {
    switch (direction) {
        case CrawlDirection::right:
            return {0.5f, 0, 0};
        case CrawlDirection::left:
            return {-0.5f, 0, 0};
        case CrawlDirection::back:
            return {0, 0, -0.5f};
        case CrawlDirection::forward:
            return {0, 0, 0.5f};
    }
    return {};
}

float EnemyTirtilScript::Yaw(CrawlDirection direction) {
    switch (direction) {
        case CrawlDirection::right:
            return 180.0f;
        case CrawlDirection::left:
            return 0.0f;
        case CrawlDirection::back:
            return -90.0f;
        case CrawlDirection::forward:
            return 90.0f;
    }
    return 0.0f;
}

void EnemyTirtilScript::Init(engine::Transform& body_, engine::Transform& tail_, float time) {
    body = body_;
    tail = tail_;
    moveTimer = time;
    startMove = true;
}

void EnemyTirtilScript::Update() {
    // moveTimer starts at 0, so without this check a crawl would start every frame before Init.
    if (!startMove) return;
    currentTime += engine::Time::deltaTime();
    if (currentTime >= moveTimer) {
        StartRoutine(waitAndMove(kStepWait));
        currentTime = 0;
    }
}

engine::Routine EnemyTirtilScript::waitAndMove(float waitTime) {
    randomDirection = engine::Random::Range(0, 101);
    const CrawlDirection direction = DirectionOf(randomDirection);

    // Probe just below the head's centre, along the head's own axes.
    const engine::Transform& self = transform();
    engine::Vec3 probe;
    switch (direction) {
        case CrawlDirection::right:
            probe = self.right();
            break;
        case CrawlDirection::left:
            probe = -self.right();
            break;
        case CrawlDirection::back:
            probe = -self.forward();
            break;
        case CrawlDirection::forward:
            probe = self.forward();
            break;
    }
    engine::RaycastHit hit;
    const bool met =
        engine::Physics::Raycast(self.position() - engine::Vec3{0, kProbeDrop, 0}, probe, hit,
                                 kProbeLength, engine::Physics::kDefaultRaycastLayers);
    if (direction == CrawlDirection::right) objectHit = met ? hit : engine::RaycastHit{};
    // The verdict outlasts the routine: after an outline cell to the right, a later draw to the
    // left that meets some other object still does not crawl.
    if (!met)
        canWalk = true;
    else if (hit.gameObject != nullptr && hit.gameObject->CompareTag(kOutlineTag))
        canWalk = false;
    // Anything else leaves the earlier verdict in force.

    if (!canWalk) co_return;

    const float yaw = Yaw(direction);
    Face(head, yaw);
    Face(body, yaw);
    Face(tail, yaw);

    crawlDelta_ = HalfStep(direction);
    // crawlDelta_ is shared, so an older routine that went on stepping would push the parts along
    // the newer direction.
    const std::uint32_t crawl = ++crawlId_;
    // With a wait of 0.2 s the head moves at 0 and 0.2 s, the body at 0.2 and 0.4 s, the tail at
    // 0.4 and 0.6 s: two half-steps each, so the parts keep their spacing.
    for (int step = 0; step < 4; ++step) {
        // A crawl overtaken by a newer one (a moveTimer shorter than a crawl) only runs out
        // its time.
        if (crawlId_ == crawl) CrawlStep(step);
        co_await engine::WaitSeconds{waitTime};
    }
    co_await engine::WaitSeconds{kRestAfterCrawl};
}

void EnemyTirtilScript::CrawlStep(int step) {
    switch (step) {
        case 0:
            Move(head, crawlDelta_);
            break;
        case 1:
            Move(head, crawlDelta_);
            Move(body, crawlDelta_);
            break;
        case 2:
            Move(body, crawlDelta_);
            Move(tail, crawlDelta_);
            break;
        case 3:
            Move(tail, crawlDelta_);
            break;
        default:
            break;
    }
}

void EnemyTirtilScript::Move(const engine::Ref<engine::Transform>& part,
                             const engine::Vec3& delta) {
    if (engine::Transform* t = part.get()) t->SetPosition(t->position() + delta);
}

void EnemyTirtilScript::Face(const engine::Ref<engine::Transform>& part, float yaw) {
    engine::Transform* t = part.get();
    if (t == nullptr || t->childCount() <= kFacingChild) return;
    // Sets the yaw outright instead of adding to it, so crawling the same way twice leaves the
    // child as it was.
    t->GetChild(kFacingChild).SetRotation(engine::Quat::Euler(0, yaw, 0));
}

}  // namespace game
