// The shipped level pictures and the tool that makes them.
//
// Every picture listed in assets/pictures/index.json must be a square 24..64 PNG with a
// black frame, whose pixels are all black (outline cells) or exactly one of the palette
// reference colours, and that leaves most of the field to fill. The tool tests make sure
// the PNGs are not stale and that broken drawings are rejected with a located message.
#include <gtest/gtest.h>
#include <spng.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Equality is exact in all three channels, so a colour that is off by one in a single channel
// doesn't match.
struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Palette index and reference colour of every colour a picture cell may have.
struct PaletteEntry {
    int index;
    Rgb rgb;
};
// Index 16 is skipped, so from there on the position in the array is no longer the palette index:
// position 16 holds index 17. Look entries up by their fields, not by position.
constexpr std::array<PaletteEntry, 19> kPalette = {{
    {0, {30, 136, 117}},   {1, {91, 179, 97}},    {2, {106, 55, 113}},  {3, {109, 247, 193}},
    {4, {155, 156, 130}},  {5, {17, 173, 193}},   {6, {96, 108, 129}},  {7, {57, 52, 87}},
    {8, {161, 229, 90}},   {9, {201, 36, 100}},   {10, {203, 77, 104}}, {11, {247, 182, 158}},
    {12, {247, 228, 118}}, {13, {244, 140, 182}}, {14, {249, 146, 82}}, {15, {255, 255, 255}},
    {17, {128, 10, 204}},  {18, {240, 90, 36}},   {19, {255, 227, 64}},
}};
// Black is not in the palette, so checks must test for it separately from IsPaletteColour.
constexpr Rgb kBlack{0, 0, 0};

// The two paths below are built from this one, and globals in one source file are initialised in
// the order they are written, so it has to stay first.
const fs::path kRoot = POPFILL_SOURCE_DIR;
const fs::path kPictures = kRoot / "assets" / "pictures";
const fs::path kTool = kRoot / "tools" / "picture_tool.py";

// Check error before reading pixels: after a failure width and height are still 0. The accessors
// do no bounds check of their own.
struct Decoded {
    std::string error;  // empty on success
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // top row first
    Rgb At(std::uint32_t x, std::uint32_t y) const {
        // Four bytes per pixel, row by row: in a picture 25 wide, (5,12) starts at byte (12 * 25 +
        // 5) * 4 = 1220.
        std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
    std::uint8_t AlphaAt(std::uint32_t x, std::uint32_t y) const {
        return rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3];
    }
};

// Reads the whole file, then runs the decoder calls as a chain in which the first non-zero rc
// skips the rest. Failures come back as text in error, so a caller can report them with the
// picture's name.
Decoded DecodePng(const fs::path& path) {
    Decoded out;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        out.error = "cannot open";
        return out;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    spng_ctx* ctx = spng_ctx_new(0);
    if (!ctx) {
        out.error = "out of memory";
        return out;
    }
    // Set before the header is read, so that a header claiming a huge size is refused instead of
    // deciding how large the pixel buffer gets.
    spng_set_image_limits(ctx, 4096, 4096);
    spng_ihdr ihdr{};
    std::size_t size = 0;
    // The decoder reads straight from this buffer, so bytes must stay alive and unchanged until
    // the context is freed.
    int rc = spng_set_png_buffer(ctx, bytes.data(), bytes.size());
    if (rc == 0) rc = spng_get_ihdr(ctx, &ihdr);
    if (rc == 0) rc = spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size);
    if (rc == 0) {
        out.rgba.resize(size);
        // Asking for RGBA8 makes the decoder convert whatever colour type the PNG was stored in,
        // which is what lets At assume four bytes per pixel.
        rc = spng_decode_image(ctx, out.rgba.data(), size, SPNG_FMT_RGBA8, 0);
    }
    // Freed before rc is looked at, so success and failure both release the context.
    spng_ctx_free(ctx);
    if (rc != 0) {
        out.error = spng_strerror(rc);
        return out;
    }
    out.width = ihdr.width;
    out.height = ihdr.height;
    return out;
}

bool IsPaletteColour(Rgb c) {
    for (const auto& e : kPalette)
        if (e.rgb == c) return true;
    return false;
}

bool HavePython() {
    return std::system("command -v python3 >/dev/null 2>&1") == 0;
}

// A status of -1 means the tool could not be started or did not exit normally; real exit codes are
// 0 to 255, so the two can't be confused.
struct RunResult {
    int status = -1;
    std::string output;  // stdout and stderr together
};

// The arguments go to the shell as they are, so callers put paths in quotes themselves. The
// redirect is needed because popen captures only standard output, while the tests search error
// messages too.
RunResult RunTool(const std::string& args) {
    std::string cmd = "python3 '" + kTool.string() + "' " + args + " 2>&1";
    RunResult result;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return result;
    // A line longer than 511 characters arrives in several pieces, which the loop joins again.
    std::array<char, 512> buf{};
    while (std::fgets(buf.data(), buf.size(), pipe)) result.output += buf.data();
    // Called only once the output has been read to its end: pclose waits for the tool, which could
    // otherwise be stuck writing to a full pipe.
    int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

using testsupport::TempDir;

// A framed field of `n` cells filled with `fill`.
std::vector<std::string> Field(int n, char fill) {
    // Needs n of at least 2. With n = 24 an inner row is a wall, 22 fill cells and a wall; the
    // first and last rows are then replaced by solid wall.
    std::vector<std::string> rows(n, "#" + std::string(n - 2, fill) + "#");
    rows.front() = rows.back() = std::string(n, '#');
    return rows;
}

// The header brings its own line breaks, and their number decides the line on which the grid
// starts, and so the positions the tool reports.
std::string Drawing(const std::string& header, const std::vector<std::string>& rows) {
    std::string text = header;
    for (const auto& r : rows) text += r + "\n";
    return text;
}

void WriteFile(const fs::path& p, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the tool is run.
    std::ofstream(p, std::ios::binary) << text;
}

}  // namespace

TEST(PictureAssetsTest, EveryListedPictureIsAFramedPaletteField) {
    std::ifstream in(kPictures / "index.json");
    ASSERT_TRUE(in) << "missing " << (kPictures / "index.json");
    // With exceptions off, malformed JSON gives a discarded value, which is not an array, so the
    // next check reports it.
    nlohmann::json index = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
    ASSERT_TRUE(index.is_array()) << "index.json is not a JSON array";
    EXPECT_GE(index.size(), 12u) << "the game needs at least 12 level pictures";

    std::set<std::string> seen;
    for (std::size_t i = 0; i < index.size(); ++i) {
        const auto& entry = index[i];
        ASSERT_TRUE(entry.is_object() && entry.contains("file") && entry["file"].is_string() &&
                    entry.contains("name") && entry["name"].is_string())
            << "index.json entry " << i << " needs string fields \"file\" and \"name\"";
        const std::string file = entry["file"];
        SCOPED_TRACE("picture " + std::to_string(i) + ": " + file);
        EXPECT_FALSE(entry["name"].get<std::string>().empty());
        EXPECT_TRUE(seen.insert(file).second) << "listed twice";

        Decoded png = DecodePng(kPictures / file);
        ASSERT_TRUE(png.error.empty()) << "cannot decode: " << png.error;
        ASSERT_EQ(png.width, png.height) << "not square";
        ASSERT_GE(png.width, 24u);
        ASSERT_LE(png.width, 64u);

        const std::uint32_t n = png.width;
        // Problems are counted and only the first position is kept, so a bad picture gives one
        // message of each sort instead of one per pixel.
        int fillable = 0, badFrame = 0, badColour = 0, translucent = 0;
        std::string firstBadFrame, firstBadColour;
        for (std::uint32_t y = 0; y < n; ++y) {
            for (std::uint32_t x = 0; x < n; ++x) {
                Rgb c = png.At(x, y);
                const std::string at = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
                bool onFrame = x == 0 || y == 0 || x == n - 1 || y == n - 1;
                if (png.AlphaAt(x, y) != 255) ++translucent;
                // The frame is tested first, so a frame pixel in a valid palette colour is still
                // an error, and no pixel counts as both kinds.
                if (onFrame && !(c == kBlack)) {
                    if (badFrame++ == 0) firstBadFrame = "frame pixel " + at + " is not black";
                } else if (!(c == kBlack) && !IsPaletteColour(c)) {
                    if (badColour++ == 0)
                        firstBadColour = "pixel " + at + " = " + std::to_string(c.r) + "," +
                                         std::to_string(c.g) + "," + std::to_string(c.b) +
                                         " is neither black nor a palette colour";
                }
                if (!(c == kBlack)) ++fillable;
            }
        }
        EXPECT_EQ(badFrame, 0) << firstBadFrame;
        EXPECT_EQ(badColour, 0) << firstBadColour;
        EXPECT_EQ(translucent, 0) << "pictures must be fully opaque";
        // Whole-number form of the 60% rule: for 24x24, 576 * 6 = 3456, so 346 cells pass and 345
        // don't. The frame's 92 cells count in the total, which leaves at most 484 to fill.
        EXPECT_GE(fillable * 10, static_cast<int>(n * n) * 6)
            << "only " << fillable << " of " << n * n << " cells are fillable (need 60%)";
    }
}

TEST(PictureToolTest, ShippedPngsMatchTheirDrawings) {
    if (!HavePython()) GTEST_SKIP() << "python3 not installed";
    // The benchmarks' own pictures (64x64, the largest size the game loads) are built by the
    // same tool and kept up to date the same way.
    const fs::path folders[] = {kPictures, kRoot / "bench" / "fixtures" / "pictures"};
    for (const fs::path& folder : folders) {
        RunResult r = RunTool("check --dir '" + folder.string() + "'");
        EXPECT_EQ(r.status, 0) << folder << ": " << r.output;
    }
}

TEST(PictureToolTest, BuildWritesOnePixelPerCellTopRowFirst) {
    if (!HavePython()) GTEST_SKIP() << "python3 not installed";
    TempDir dir("build");
    auto rows = Field(25, 's');
    rows[1][1] = 'y';    // top-left cell inside the frame
    rows[23][23] = 'v';  // bottom-right
    // Rows are indexed as [row][column] but At takes (x, y), so this cell is read back as At(5,
    // 12).
    rows[12][5] = '#';   // an inner wall
    WriteFile(dir.path() / "00_test.txt", Drawing("name: Test Picture\n\n", rows));

    RunResult r = RunTool("build --dir '" + dir.path().string() + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    Decoded png = DecodePng(dir.path() / "00_test.png");
    ASSERT_TRUE(png.error.empty()) << png.error;
    ASSERT_EQ(png.width, 25u);
    ASSERT_EQ(png.height, 25u);
    EXPECT_EQ(png.At(1, 1), (Rgb{255, 227, 64}));
    EXPECT_EQ(png.At(23, 23), (Rgb{128, 10, 204}));
    EXPECT_EQ(png.At(5, 12), kBlack);
    // The cell right beside the changed one must keep the fill colour.
    EXPECT_EQ(png.At(2, 1), (Rgb{17, 173, 193}));
    EXPECT_EQ(png.At(0, 7), kBlack);

    std::ifstream index(dir.path() / "index.json");
    nlohmann::json listed = nlohmann::json::parse(index, nullptr, false);
    EXPECT_EQ(listed, nlohmann::json::parse(R"([{"file":"00_test.png","name":"Test Picture"}])"));

    // Editing the drawing without rebuilding makes check fail and name the cell.
    rows[1][2] = 'r';
    WriteFile(dir.path() / "00_test.txt", Drawing("name: Test Picture\n\n", rows));
    RunResult stale = RunTool("check --dir '" + dir.path().string() + "'");
    EXPECT_EQ(stale.status, 1) << stale.output;
    EXPECT_NE(stale.output.find("00_test.txt:4:3"), std::string::npos) << stale.output;
}

TEST(PictureToolTest, RejectsBrokenDrawingsNamingFileLineAndColumn) {
    if (!HavePython()) GTEST_SKIP() << "python3 not installed";
    const std::string header = "name: Broken\n\n";  // grid starts on line 3
    struct Case {
        const char* what;
        std::string text;
        const char* message;  // expected in the output
    };
    // Starts from a valid drawing and lets edit damage it in place, so that each case breaks one
    // thing and the expected message can't come from another fault.
    auto with = [&](auto edit, const std::string& head = "name: Broken\n\n", int n = 24) {
        auto rows = Field(n, 'g');
        edit(rows);
        return Drawing(head, rows);
    };
    const std::vector<Case> cases = {
        {"unknown letter", with([](auto& r) { r[4][6] = 'Z'; }),
         "00_case.txt:7:7: unknown cell character 'Z'"},
        {"ragged row", with([](auto& r) { r[9].pop_back(); }),
         "00_case.txt:12:24: row is 23 cells"},
        {"too small", with([](auto&) {}, header, 20), "grid width 20 is outside 24..64"},
        {"too large", with([](auto&) {}, header, 65), "grid width 65 is outside 24..64"},
        {"not square", with([](auto& r) { r.erase(r.begin() + 3); }), "it must be square"},
        {"frame gap", with([](auto& r) { r[10][0] = 'g'; }), "00_case.txt:13:1: frame cell is 'g'"},
        {"no name", with([](auto&) {}, ""), "missing header line 'name:"},
        {"size header disagrees", with([](auto&) {}, "name: B\nsize: 26\n"),
         "00_case.txt:2:1: size says 26"},
        {"mostly walls", with([](auto& r) {
             // Walls off columns 1 to 14 in the 22 inner rows, leaving 22 * 8 = 176 of 576 cells,
             // about 31%.
             for (std::size_t y = 1; y + 1 < r.size(); ++y)
                 for (std::size_t x = 1; x < 15; ++x) r[y][x] = '#';
         }),
         "are fillable; at least 60%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so a PNG found afterwards can only come from this run.
        TempDir dir("bad");
        WriteFile(dir.path() / "00_case.txt", c.text);
        RunResult r = RunTool("build --dir '" + dir.path().string() + "'");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(dir.path() / "00_case.png")) << "wrote a PNG for a broken drawing";
    }
}

TEST(PictureToolTest, CheckRejectsADamagedPng) {
    if (!HavePython()) GTEST_SKIP() << "python3 not installed";
    TempDir dir("damaged");
    WriteFile(dir.path() / "00_a.txt", Drawing("name: A\n", Field(24, 'p')));
    ASSERT_EQ(RunTool("build --dir '" + dir.path().string() + "'").status, 0);
    // The PNG signature and header chunk take up the first 33 bytes, so the file still begins like
    // a valid PNG and breaks off later.
    fs::resize_file(dir.path() / "00_a.png", 60);
    RunResult r = RunTool("check --dir '" + dir.path().string() + "'");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("00_a.png"), std::string::npos) << r.output;
    // Python also exits with 1 on an uncaught exception, so the status alone would not tell a
    // reported error from a crash.
    EXPECT_EQ(r.output.find("Traceback"), std::string::npos) << r.output;
}
