// Text rasterised through fontconfig and SDL2_ttf: crisp per scale, cached, broken fonts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/ui/Font.h"
#include "engine/ui/Text.h"
#include "unit/engine/ui/UiTestSupport.h"

namespace uitest {
namespace {

using ::testing::HasSubstr;

// Checks the text pipeline from font choice through rasterising and measuring to the quad that is
// drawn. The fixture's label goes through whole frames, and TextQuad picks its picture out of the
// draw list; other tests call FontLibrary directly. Pixel sizes are the font size times the canvas
// scale, so tests set the screen before they expect exact numbers. CoveredPixels counts pixels
// with alpha above 128 as a measure of ink. The font cache is shared between tests, so those that
// depend on a fresh font clear it first.
int CoveredPixels(const engine::Image& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.At(x, y).a > 128) ++n;
    return n;
}

class TextTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        GameObject& o = MakeBox("label", {540, 960}, {800, 200});
        label = &o.AddComponent<ui::Text>();
        label->text = "Level 12";
        label->fontSize = 60;
    }
    // Returns the first quad with a picture, or null when no text was drawn. The pointer leads
    // into the current draw list, so tests copy the image they want to compare across frames.
    const UiQuad* TextQuad() const {
        for (const auto& q : CurrentUiDrawList().quads)
            if (q.image) return &q;
        return nullptr;
    }
    ui::Text* label = nullptr;
};

TEST_F(TextTest, DefaultFontIsABoldSansFromFontconfig) {
    const std::string& file = ui::FontLibrary::DefaultFontFile();
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
    // This depends on the machine: fontconfig must find a font whose path contains "Bold".
    EXPECT_THAT(file, HasSubstr("Bold"));
}

TEST(FontChoiceTest, AKnownFileIsTakenWithoutAskingFontconfig) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folder.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("popfill-font-choice-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "folder.ttf");
    // The content is no real font: the choice only asks whether a regular file exists and does not
    // open it as a font.
    std::ofstream(dir / "Bold.ttf") << "font";
    const std::string file = (dir / "Bold.ttf").string(), folder = (dir / "folder.ttf").string(),
                      missing = (dir / "missing.ttf").string();
    struct Case {
        std::vector<std::string> known;
        std::string expected;
        bool asksFontconfig;
    };
    // Known files are tried in order, so a missing first entry is skipped in favour of the second.
    // Only when none is usable does the callback decide.
    const Case cases[] = {
        {{file}, file, false},
        {{missing, file}, file, false},
        {{folder}, "matched.ttf", true},  // a folder of that name is no font
        {{missing}, "matched.ttf", true},
        {{}, "matched.ttf", true},
    };
    for (const Case& c : cases) {
        bool asked = false;
        const std::string got = ui::FontLibrary::ChooseFontFile(c.known, [&] {
            asked = true;
            return std::string("matched.ttf");
        });
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(asked, c.asksFontconfig) << c.expected;
    }
    std::filesystem::remove_all(dir);
}

TEST_F(TextTest, RasterisedAtThePixelSizeOfEachScreen) {
    struct Sample {
        int pixelSize = 0;
        int width = 0, height = 0, covered = 0;
        ScreenRect rect;
    };
    // The lambda returns a value, so it cannot use the ASSERT macros, which return void. When no
    // text was drawn it hands back a Sample of zeros, and the size checks below then fail.
    auto sample = [&](int w, int h) {
        SetScreen(w, h);
        Idle();
        const UiQuad* q = TextQuad();
        EXPECT_NE(q, nullptr) << w << "x" << h;
        Sample s;
        if (q == nullptr) return s;
        s.pixelSize = label->PixelSize(canvas->scaleFactor());
        s.width = q->image->width;
        s.height = q->image->height;
        s.covered = CoveredPixels(*q->image);
        s.rect = q->rect;
        return s;
    };
    Sample small = sample(540, 960);
    Sample large = sample(1080, 1920);
    // The font size is 60 units: at scale 0.5 that is 30 pixels, at scale 1 it is 60.
    EXPECT_EQ(small.pixelSize, 30);
    EXPECT_EQ(large.pixelSize, 60);
    EXPECT_GT(small.covered, 0);
    // Twice the pixel size: about twice as wide and tall, four times the ink.
    EXPECT_NEAR(static_cast<double>(large.height) / small.height, 2.0, 0.25);
    EXPECT_NEAR(static_cast<double>(large.width) / small.width, 2.0, 0.25);
    EXPECT_NEAR(static_cast<double>(large.covered) / small.covered, 4.0, 1.0);
    // Drawn one texel per pixel, centred in the label, on whole pixels.
    EXPECT_FLOAT_EQ(large.rect.width, static_cast<float>(large.width));
    EXPECT_FLOAT_EQ(large.rect.x, std::round(large.rect.x));
    // Snapping to whole pixels can shift the centre: a picture 301 pixels wide would start at
    // 389.5 and has to move by half a pixel. Hence the tolerance of 1.
    EXPECT_NEAR(large.rect.x + large.rect.width / 2, 540, 1.0);
    EXPECT_NEAR(large.rect.y + large.rect.height / 2, 960, 1.0);
}

TEST_F(TextTest, CachedUntilTheTextOrSizeChangesAndColourIsATint) {
    Idle();
    ASSERT_NE(TextQuad(), nullptr);
    // Pictures are compared by pointer: the same object means the cached one was used again, a
    // different one that the text was rasterised anew.
    ImagePtr first = TextQuad()->image;
    label->color = Color(1, 0, 0, 0.5f);
    Idle();
    EXPECT_EQ(TextQuad()->image, first) << "a colour change does not rasterise again";
    EXPECT_EQ(TextQuad()->color, Color(1, 0, 0, 0.5f));
    // The picture is white: the tint gives the colour.
    EXPECT_EQ(first->At(first->width / 2, first->height / 2).r, 255);

    label->text = "Level 13";
    Idle();
    ImagePtr second = TextQuad()->image;
    EXPECT_NE(second, first);
    label->fontSize = 80;
    Idle();
    EXPECT_NE(TextQuad()->image, second);
    EXPECT_GT(TextQuad()->image->height, second->height);

    label->text = "";
    Idle();
    EXPECT_EQ(TextQuad(), nullptr) << "empty text draws nothing";
}

TEST_F(TextTest, MissingOrDamagedFontIsReportedOnceAndDrawsNothing) {
    const auto dir = std::filesystem::temp_directory_path() / "popfill-ui-text-test";
    std::filesystem::create_directories(dir);
    const auto damaged = dir / "damaged.ttf";
    {
        // The inner block closes the stream, so the bytes are on disk before the font is opened.
        std::ofstream out(damaged, std::ios::binary);
        out << "this is not a font";
    }
    const std::string missing = (dir / "missing.ttf").string();
    for (const std::string& file : {missing, damaged.string()}) {
        // A failed font is remembered, so the cache is emptied to let each file be tried and
        // reported afresh.
        ui::FontLibrary::ClearCache();
        logLines.clear();
        CaptureLog();
        label->fontFile = file;
        Idle();
        // The second frame would add another log line if the failure were not remembered.
        Idle();
        EXPECT_EQ(TextQuad(), nullptr) << file;
        ASSERT_EQ(logLines.size(), 1u) << file;
        EXPECT_THAT(logLines[0], HasSubstr(file));
        EXPECT_THAT(logLines[0], HasSubstr("draw nothing"));
    }
    // An empty fontFile selects the default font, which must be unaffected by the failures before
    // it.
    label->fontFile.clear();
    Idle();
    EXPECT_NE(TextQuad(), nullptr) << "the default font still works";
    std::filesystem::remove_all(dir);
}

TEST_F(TextTest, WrappingBreaksAtTheRectangleWidth) {
    SetScreen(1080, 1920);
    label->text = "one two three four five six seven";
    Idle();
    // The unwrapped height serves as the unit for the wrapped block, so the test does not depend
    // on the metrics of the font found.
    const int oneLine = TextQuad()->image->height;
    label->wrap = true;
    label->rectTransform()->sizeDelta = {300, 200};
    Idle();
    EXPECT_LE(TextQuad()->image->width, 300);
    // Seven words in 300 pixels at size 60 must take at least three lines; the 2 pixels allow for
    // rounding in the line spacing.
    EXPECT_GE(TextQuad()->image->height, 3 * oneLine - 2);
}

TEST_F(TextTest, MeasuringGivesTheSizeOfTheRenderedPicture) {
    const std::string& font = ui::FontLibrary::DefaultFontFile();
    struct Case {
        const char* text;
        int pixelSize;
        int wrapWidth;
    };
    // A wrap width of 0 means no wrapping; lines then break only at a newline.
    const Case cases[] = {
        {"MAGNIFICENT!!", 65, 0},
        {"W", 13, 0},
        {"two\nlines", 30, 0},
        {"a long line wrapped in two or more", 30, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ImagePtr img =
            ui::FontLibrary::Render(font, c.text, c.pixelSize, ui::TextHAlign::center, c.wrapWidth);
        ASSERT_TRUE(img);
        EXPECT_EQ(ui::FontLibrary::Measure(font, c.text, c.pixelSize, c.wrapWidth),
                  (ui::Vec2i{img->width, img->height}));
    }
    // Empty text measures as 0 × 0.
    EXPECT_EQ(ui::FontLibrary::Measure(font, "", 30), (ui::Vec2i{}));
}

TEST_F(TextTest, EverySizeDrawsAsAFontJustOpenedAtThatSize) {
    // The cache keeps one face per file and changes its size: a size asked for again after
    // others must draw and measure exactly as a face opened at that size.
    const std::string& font = ui::FontLibrary::DefaultFontFile();
    const std::string text = "Level 12\nAgWy";
    // 48 and 130 come back after other sizes, and 16 follows 130, so the shared face is switched
    // both up and down before a size is used again.
    const int sizes[] = {48, 130, 16, 48, 64, 130};
    struct Drawn {
        ImagePtr image;
        int lineHeight;
        ui::Vec2i measured;
    };
    auto draw = [&](int size) {
        return Drawn{ui::FontLibrary::Render(font, text, size, ui::TextHAlign::left, 0),
                     ui::FontLibrary::LineHeight(font, size),
                     ui::FontLibrary::Measure(font, text, size)};
    };
    std::vector<Drawn> interleaved;
    // This pass runs without clearing the cache, so the sizes follow each other on the same face.
    for (const int size : sizes) interleaved.push_back(draw(size));
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        SCOPED_TRACE(sizes[i]);
        // With the cache emptied, draw opens the font again and uses it at this one size, which
        // gives the reference. The interleaved pictures are held by their own pointers and are
        // still there to compare.
        ui::FontLibrary::ClearCache();
        const Drawn fresh = draw(sizes[i]);
        ASSERT_TRUE(fresh.image && interleaved[i].image);
        EXPECT_EQ(interleaved[i].lineHeight, fresh.lineHeight);
        EXPECT_EQ(interleaved[i].measured, fresh.measured);
        EXPECT_EQ(interleaved[i].image->width, fresh.image->width);
        EXPECT_EQ(interleaved[i].image->height, fresh.image->height);
        // EXPECT_TRUE on the comparison keeps a failure from printing pixel data, as EXPECT_EQ
        // would.
        EXPECT_TRUE(interleaved[i].image->pixels == fresh.image->pixels) << "pixels differ";
    }
}

TEST_F(TextTest, BestFitShrinksALongTextIntoItsRectangleAndLeavesAShortOneAlone) {
    auto& rt = *label->rectTransform();
    rt.sizeDelta = {500, 160};
    label->fontSize = 130;
    label->bestFit = true;
    struct Case {
        const char* text;
        int w, h;
        bool shrinks;
    };
    // On the 540 × 960 screen the 500 × 160 rectangle is 250 × 80 pixels and the full size is 65;
    // at 1080 × 1920 it is 500 × 160 and 130. Two lines at 130 cannot fit into a height of 160.
    const Case cases[] = {
        {"WOW", 540, 960, false},
        {"MAGNIFICENT!!", 540, 960, true},
        {"MAGNIFICENT!!", 1080, 1920, true},
        {"MAGNIFICENT!!", 1280, 720, true},
        {"two\nlines", 1080, 1920, true},  // too tall, though narrow enough
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.w) + "x" +
                     std::to_string(c.h));
        SetScreen(c.w, c.h);
        label->text = c.text;
        Idle();
        ASSERT_NE(TextQuad(), nullptr);
        const ScreenRect box = label->lastDrawnRect(), area = label->lastLayoutRect();
        EXPECT_LE(box.width, area.width + 0.5f);
        EXPECT_LE(box.height, area.height + 0.5f);
        const int full = label->PixelSize(canvas->scaleFactor());
        if (c.shrinks) {
            EXPECT_LT(label->lastPixelSize(), full);
            // As large as fits: one pixel more would not.
            const ui::Vec2i larger = ui::FontLibrary::Measure(ui::FontLibrary::DefaultFontFile(),
                                                              c.text, label->lastPixelSize() + 1);
            // Exceeding either side is enough, since the fit is limited by width for the long word
            // and by height for the two lines.
            EXPECT_TRUE(larger.x > area.width || larger.y > area.height);
        } else {
            EXPECT_EQ(label->lastPixelSize(), full);
        }
    }

    // Never below the smallest size, even when that still overflows.
    SetScreen(540, 960);
    label->text = "MAGNIFICENT!!";
    label->minFontSize = 100;
    Idle();
    // The minimum is in units like the font size: 100 × 0.5 = 50 pixels. The result stops there
    // although the word needs a smaller size to fit.
    EXPECT_EQ(label->lastPixelSize(), 50);

    // A pulse that scales the label scales the picture, not the fitted size.
    label->minFontSize = 12;
    Idle();
    const int fitted = label->lastPixelSize();
    // The fit uses the label's unscaled rectangle, so an animated scale does not choose a new size
    // in each frame.
    label->transform().SetLocalScale({1.1f, 1.1f, 1});
    Idle();
    EXPECT_EQ(label->lastPixelSize(), fitted);
}

TEST_F(TextTest, BestFitOfWrappedTextFitsTheHeightOfTheWrappedBlock) {
    SetScreen(1080, 1920);
    auto& rt = *label->rectTransform();
    // At scale 1 this is 300 × 120 pixels. At the full size of 60 the text wraps to more lines
    // than that height holds, so the fit must measure the wrapped block and not a single line.
    rt.sizeDelta = {300, 120};
    label->text = "one two three four five six seven";
    label->wrap = true;
    label->bestFit = true;
    Idle();
    ASSERT_NE(TextQuad(), nullptr);
    EXPECT_LT(label->lastPixelSize(), 60);
    EXPECT_LE(TextQuad()->image->height, 120);
    EXPECT_LE(TextQuad()->image->width, 300);
}

}  // namespace
}  // namespace uitest
