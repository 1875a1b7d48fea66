#pragma once

#include <cstdint>

#include "engine/physics/Physics.h"
#include "engine/scene/Component.h"
#include "engine/math/Math.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "engine/time/Routine.h"

namespace game {

/// The caterpillar's head. Moves three separate objects (head, body, tail): every `moveTimer`
/// seconds it draws one of four directions, probes the way ahead with a 2-unit ray, and
/// unless an outline cell blocks it, crawls one unit that way in half-steps (head, then body,
/// then tail), turning child 4 of every part to face the way it goes.
///
/// Switching the head's object off ends a crawl where it stands: the parts keep whatever
/// half-steps they made, and later crawls move each of them a whole unit from there.
///
/// Main thread only; driven by the engine (Update, the crawl routine). Cost per frame: a
/// float add; per crawl: one ray cast and twelve transform writes.
class EnemyTirtilScript : public engine::Component {
public:
    /// The four crawl directions, chosen by the draw `randomDirection` (0–100). Right covers
    /// 26 of the 101 draws, the others 25 each.
    enum class CrawlDirection : std::uint8_t {
        right,    ///< 0–25: probe along the own right axis, travel +x, child 4 yaw 180°
        left,     ///< 26–50: probe against the right axis, travel −x, yaw 0°
        back,     ///< 51–75: probe against the forward axis, travel −z, yaw −90°
        forward,  ///< 76–100: probe along the forward axis, travel +z, yaw 90°
    };
    /// The direction of a draw; values outside 0–100 are clamped into it.
    static CrawlDirection DirectionOf(std::int32_t draw);
    /// World travel of one half-step towards `direction` (0.5 units along x or z).
    static engine::Vec3 HalfStep(CrawlDirection direction);
    /// Yaw in degrees that child 4 of each part takes to face `direction`.
    static float Yaw(CrawlDirection direction);

    /// Seconds between the starts of two crawls; set by Init.
    float moveTimer = 0;
    /// Seconds since the last crawl was started.
    float currentTime = 0;
    /// The object moved as the head (a template setting: the object carrying this component).
    engine::Ref<engine::Transform> head;
    /// The body and tail parts; set by Init.
    engine::Ref<engine::Transform> body;
    engine::Ref<engine::Transform> tail;
    /// The last draw, 0 to 100.
    std::int32_t randomDirection = 0;
    /// Crawling enabled; set by Init.
    bool startMove = false;
    /// The probes' verdict: false once a probe met an outline cell, true again only after a
    /// probe that met nothing at all.
    bool canWalk = true;
    /// The hit of the last probe to the right (empty when it met nothing). Its pointers are the
    /// engine's and are valid only until the end of the frame of that probe.
    engine::RaycastHit objectHit;

    /// Hooks up the body and tail and starts crawling every `time` seconds (the first crawl
    /// `time` seconds from now).
    void Init(engine::Transform& body_, engine::Transform& tail_, float time);

    /// The timed crawl: draw, probe, turn, then four half-step moves `waitTime` seconds apart
    /// and a 0.5 s rest. Lasts 4 × waitTime + 0.5 s when it moves.
    engine::Routine waitAndMove(float waitTime);

    void Update() override;

    /// Seconds a crawl waits between its half-steps.
    static constexpr float kStepWait = 0.2f;
    /// Probe length in world units, and how far below the head's centre it runs.
    static constexpr float kProbeLength = 2.0f;
    static constexpr float kProbeDrop = 0.2f;
    /// Index of the child that each part turns to face the way it crawls.
    static constexpr int kFacingChild = 4;

private:
    /// Runs half-step move `step` (0–3) of the current crawl.
    void CrawlStep(int step);
    static void Move(const engine::Ref<engine::Transform>& part, const engine::Vec3& delta);
    static void Face(const engine::Ref<engine::Transform>& part, float yaw);

    engine::Vec3 crawlDelta_{};
    std::uint32_t crawlId_ = 0;  // the newest crawl, the only one that moves the parts
};

}  // namespace game
