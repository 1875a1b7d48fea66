// The pictures the screens draw in code: shapes that read as what they stand for.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "game/ui/UiArt.h"

namespace {

// Opaque stretches met going once round the circle of radius `r` (a fraction of the half
// size) about the picture's centre.
int OpaqueRuns(const engine::Image& img, float r) {
    // Half a degree per step. The loop includes the last index, so the walk ends on the angle it
    // started from.
    constexpr int kSteps = 720;
    int runs = 0;
    bool last = false, first = false;
    for (int i = 0; i <= kSteps; ++i) {
        // Sine goes to x and cosine to y, so the walk starts at the top of the picture, where y is
        // largest, and first moves towards larger x.
        const float a = 6.2831855f * static_cast<float>(i) / kSteps;
        const int x =
            static_cast<int>((1 + r * std::sin(a)) * 0.5f * static_cast<float>(img.width));
        const int y =
            static_cast<int>((1 + r * std::cos(a)) * 0.5f * static_cast<float>(img.height));
        const bool opaque = img.At(x, y).a > 128;
        // The first sample is only remembered. A stretch that spans the start is counted when the
        // walk enters it again near the end, so counting it here too would give one too many.
        if (i == 0)
            first = opaque;
        else if (opaque && !last)
            ++runs;
        last = opaque;
    }
    // Adds the starting stretch only if the walk did not end inside it. A circle that is opaque
    // throughout is never entered from a clear sample and gives 0, as the disc does below.
    return runs + (first && !last ? 1 : 0);
}

int Covered(const engine::Image& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) n += img.At(x, y).a > 128;
    return n;
}

TEST(UiArtTest, AStarHasFivePointsWhereADiscHasNone) {
    const engine::ImagePtr star = game::art::Star(128);
    // At 0.7 of the half size the circle passes outside the star's notches but inside its tips, so
    // it cuts each point once. The same circle lies wholly inside the disc.
    EXPECT_EQ(OpaqueRuns(*star, 0.7f), 5);
    EXPECT_GT(star->At(64, 64).a, 250) << "solid in the middle";
    EXPECT_GT(star->At(64, 110).a, 128) << "a point straight up";
    EXPECT_EQ(star->At(2, 2).a, 0) << "clear in the corners";
    const engine::ImagePtr disc = game::art::Disc({255, 255, 255, 255}, 128);
    EXPECT_EQ(OpaqueRuns(*disc, 0.7f), 0) << "round all the way";
}

TEST(UiArtTest, EachPictureIsDrawnOnceAndSharedForTheSameArguments) {
    // Every scene build asks for the same pictures; drawing them anew slowed every restart.
    using Make = std::function<engine::ImagePtr()>;
    struct Case {
        const char* name;
        // The second maker may spell the arguments differently: Star() and Star(128) must give one
        // picture, so sharing goes by the values and not by how the call is written.
        Make first, same, other;
    };
    const Case cases[] = {
        {"disc",
         [] {
             return game::art::Disc({255, 0, 0, 255}, 64);
         },
         [] {
             return game::art::Disc({255, 0, 0, 255}, 64);
         },
         [] {
             return game::art::Disc({0, 255, 0, 255}, 64);
         }},
        {"ring", [] { return game::art::Ring(0.14f); }, [] { return game::art::Ring(0.14f); },
         [] { return game::art::Ring(0.3f); }},
        {"star", [] { return game::art::Star(); }, [] { return game::art::Star(128); },
         [] { return game::art::Star(64); }},
        {"speaker", [] { return game::art::SpeakerIcon(true); },
         [] { return game::art::SpeakerIcon(true); }, [] { return game::art::SpeakerIcon(false); }},
        {"phone", [] { return game::art::PhoneIcon(false); },
         [] { return game::art::PhoneIcon(false); }, [] { return game::art::PhoneIcon(true); }},
        {"hand", [] { return game::art::PointingHand(); },
         [] { return game::art::PointingHand(256); }, [] { return game::art::PointingHand(128); }},
    };
    for (const Case& c : cases) {
        // All three pointers are held at once. Were one released early, a new picture could take
        // its address and the comparisons would mean nothing.
        const engine::ImagePtr first = c.first(), same = c.same(), other = c.other();
        ASSERT_TRUE(first && same && other) << c.name;
        EXPECT_EQ(first.get(), same.get()) << c.name << ": drawn again for the same arguments";
        EXPECT_NE(first.get(), other.get()) << c.name << ": other arguments, other picture";
    }
}

TEST(UiArtTest, TheSettingsIconsShowOnAndOffApart) {
    for (auto icon : {&game::art::SpeakerIcon, &game::art::PhoneIcon}) {
        // The size is passed in full because default arguments do not apply through a function
        // pointer.
        const engine::ImagePtr on = icon(true, 128), off = icon(false, 128);
        // A twentieth of the picture, 819 of 16384 pixels, rules out an empty or nearly empty
        // icon.
        EXPECT_GT(Covered(*on), 128 * 128 / 20);
        EXPECT_GT(Covered(*off), 128 * 128 / 20);
        int differ = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                differ += (on->At(x, y).a > 128) != (off->At(x, y).a > 128);
        // At least 328 pixels must change between opaque and clear, so a difference in colour
        // alone does not count.
        EXPECT_GT(differ, 128 * 128 / 50) << "the off icon is not the on icon";
    }
}

TEST(UiArtTest, TheHandTouchesWithItsFingertip) {
    const engine::ImagePtr hand = game::art::PointingHand(256);
    const auto at = [&](float fx, float fy) {
        return hand->At(static_cast<int>(fx * 256), static_cast<int>(fy * 256));
    };
    // The y axis points up: about 5 pixels below the fingertip lies inside the finger, about 10
    // pixels above it the picture is clear. Moving the drawing without the constant breaks one of
    // the two.
    EXPECT_GT(at(game::art::kFingertip.x, game::art::kFingertip.y - 0.02f).a, 128);
    EXPECT_EQ(at(game::art::kFingertip.x, game::art::kFingertip.y + 0.04f).a, 0)
        << "nothing above the tip";
    EXPECT_EQ(at(0.95f, 0.95f).a, 0);
}

}  // namespace
