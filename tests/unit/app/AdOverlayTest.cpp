// The local ad as the player sees it: shapes plus its title and caption as text.
#include <gtest/gtest.h>

#include <string>

#include "app/AdOverlaySystem.h"
#include "support/Language.h"

namespace {

TEST(AdOverlayTest, FullScreenAdShowsItsTextAndNothingWhenClosed) {
    engine::LocalAdClient ads(engine::AdMode::local);
    ads.Start();
    app::AdOverlaySystem overlay(ads);

    engine::UiDrawList idle;
    overlay.Append(idle, 540, 960);
    EXPECT_TRUE(idle.quads.empty()) << "no ad, nothing drawn";

    ads.ShowInterstitial("Next");
    engine::UiDrawList shapes;
    engine::AppendAdQuads(ads.overlay(), shapes, 540, 960);
    engine::UiDrawList full;
    overlay.Append(full, 540, 960);
    ASSERT_FALSE(ads.overlay().title.empty());
    ASSERT_FALSE(ads.overlay().caption.empty());
    // The title and the caption come on top of the shapes, as text pictures inside the screen.
    ASSERT_EQ(full.quads.size(), shapes.quads.size() + 2);
    for (std::size_t i = shapes.quads.size(); i < full.quads.size(); ++i) {
        const engine::UiQuad& q = full.quads[i];
        ASSERT_TRUE(q.image);
        EXPECT_GT(q.rect.width, 10.0f);
        EXPECT_GT(q.rect.height, 8.0f);
        EXPECT_GE(q.rect.x, 0.0f);
        EXPECT_LE(q.rect.x + q.rect.width, 540.0f);
        bool inked = false;
        for (std::size_t p = 3; p < q.image->pixels.size(); p += 4) inked |= q.image->pixels[p] > 0;
        EXPECT_TRUE(inked) << "the text has visible glyphs";
    }
    // Unchanged text is not rasterised again.
    engine::UiDrawList again;
    overlay.Append(again, 540, 960);
    EXPECT_EQ(again.quads.back().image, full.quads.back().image);
}

class AdOverlayLanguageTest : public ::testing::TestWithParam<std::string> {};

// The ad's texts are drawn at a fixed share of the screen's height, never fitted: in every
// language each of them must lie on the card's width (the middle 80%) of a narrow phone.
TEST_P(AdOverlayLanguageTest, EveryTitleAndCaptionFitsTheCardOfASmallPhone) {
    const testsupport::ScopedLanguage language(GetParam());
    ASSERT_EQ(language.setup().language, GetParam() == "en" ? "" : GetParam());
    constexpr int kWidth = 540, kHeight = 960;
    for (const bool rewarded : {false, true}) {
        engine::LocalAdClient ads(engine::AdMode::local);
        ads.Start();
        app::AdOverlaySystem overlay(ads);
        if (rewarded)
            ads.ShowRewardedVideo("Continue");
        else
            ads.ShowInterstitial("Next");
        for (const bool over : {false, true}) {
            if (over) ads.Advance(60);
            SCOPED_TRACE(ads.overlay().title + " / " + ads.overlay().caption);
            engine::UiDrawList shapes, full;
            engine::AppendAdQuads(ads.overlay(), shapes, kWidth, kHeight);
            overlay.Append(full, kWidth, kHeight);
            ASSERT_EQ(full.quads.size(), shapes.quads.size() + 2);
            for (std::size_t i = shapes.quads.size(); i < full.quads.size(); ++i) {
                const engine::ScreenRect& r = full.quads[i].rect;
                const char* what = i + 1 == full.quads.size() ? "caption" : "title";
                EXPECT_GE(r.x, 0.1f * kWidth) << what << ", " << r.width << " px wide";
                EXPECT_LE(r.x + r.width, 0.9f * kWidth) << what << ", " << r.width << " px wide";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, AdOverlayLanguageTest,
                         ::testing::ValuesIn(testsupport::Languages()), testsupport::LanguageName);

}  // namespace
