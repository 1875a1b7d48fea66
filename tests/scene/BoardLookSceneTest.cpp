// What the real main scene draws of a hold: the growing shape shows as the highlight of the
// cubes it popped, never as a solid cylinder, during the hold or after it.
#include <gtest/gtest.h>

#include <string>

#include "engine/input/ScriptedInputBackend.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "game/core/EventManager.h"
#include "game/playfield/InputController.h"
#include "scene/MainSceneFixture.h"

using game::GameState;
using game::InputController;

namespace {

class BoardLookSceneTest : public scenetest::MainSceneFixture {
protected:
    /// Live cylinders, drawn or not.
    int Cylinders() {
        int n = 0;
        for (engine::Transform* root : engine.scene().roots())
            n += root->gameObject().CompareTag("cylinder");
        return n;
    }
    /// Drawn renderers on a cylinder or anything under one.
    int DrawnCylinderParts() {
        int n = 0;
        for (const engine::MeshRenderer* r : engine::MeshRenderer::liveRenderers())
            for (const engine::Transform* t = &r->transform(); t != nullptr; t = t->parent())
                if (t->gameObject().CompareTag("cylinder")) {
                    ++n;
                    break;
                }
        return n;
    }
    /// Drawn cubes showing the highlight material.
    int Highlighted() {
        int n = 0;
        for (const engine::MeshRenderer* r : engine::MeshRenderer::liveRenderers())
            n += r->sharedMaterial() && r->sharedMaterial()->name == "selected";
        return n;
    }
};

TEST_F(BoardLookSceneTest, TheGrowingShapeShowsOnItsCubesAndNoCylinderIsEverDrawn) {
    engine.LoadSceneNow(0);
    Frames(10);
    scripted.Down(0.5f, 0.5f);  // starts the level and its first hold
    Frames(2);
    scripted.Up(0.5f, 0.5f);
    Frames(2);
    ASSERT_EQ(state(), GameState::game);

    // A long hold elsewhere: its cylinder grows well past the cells it pops.
    scripted.Down(0.4f, 0.55f);
    for (int i = 0; i < 60 && state() == GameState::game; ++i) {
        Frames(1);
        ASSERT_EQ(DrawnCylinderParts(), 0) << "frame " << i << " of the hold";
    }
    ASSERT_TRUE(InputController::ins->touched);
    EXPECT_EQ(Cylinders(), 2) << "the first hold's cylinder stays in the scene";
    EXPECT_GT(Highlighted(), 0) << "the shape of the hold shows on its cubes";

    scripted.Up(0.4f, 0.55f);
    Frames(2);
    EXPECT_EQ(DrawnCylinderParts(), 0);
    EXPECT_EQ(Highlighted(), 0) << "the highlight goes with the release";
}

}  // namespace
