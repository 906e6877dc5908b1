// The preview of the lock screen and the music app: the palette taken from an
// artwork, what each setting changes (by pixels at a few known points), the
// artwork a user names, and the command.

#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "app/device/DeviceRoot.h"
#include "app/preview/Artwork.h"
#include "app/preview/Palette.h"
#include "app/preview/PreviewRenderer.h"
#include "host/foundation/FileSystem.h"
#include "host/ui/HostEnvironment.h"
#include "tests/support/Pixels.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace vl {
namespace {

using app::Artwork;
using app::Palette;
using app::PreviewRenderer;
using app::PreviewScreen;
using app::PreviewSettings;

// A picture whose pixels a function gives, opaque unless it says otherwise.
std::shared_ptr<const Image> picture(int w, int h, const std::function<Colour(int, int)>& at) {
  // The size is widened before it is multiplied, so the product is formed as std::size_t and not
  // as int. Pixels lie row by row, and the one at (x, y) has index y * w + x.
  PixelBuffer pixels(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The function is called once for a pixel, row by row from the top left. The pictures drawn
      // from Noise need that fixed order: in another order the same numbers would land on other
      // pixels.
      const Colour c = at(x, y);
      // Colour channels are stored multiplied by alpha, then rounded to a byte. Half-clear white
      // gives lround(0.5 * 255) = 128 in all four places, 0x80808080. Nothing is clamped, so a
      // channel above 1 would spill into the bits of its neighbour; the functions passed in must
      // stay between 0 and 1.
      auto byte = [&](double v) { return static_cast<std::uint32_t>(std::lround(v * c.alpha() * 255)); };
      pixels[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint32_t>(std::lround(c.alpha() * 255)) << 24 |
                                                    byte(c.red()) << 16 | byte(c.green()) << 8 | byte(c.blue());
    }
  return std::make_shared<const Image>(w, h, 1.0, std::move(pixels));
}

// A fixed sequence of numbers from 0 to 1, the same on every run.
struct Noise {
  // The whole state of the sequence. A fresh Noise starts over from the same number, while sharing
  // one between two pictures would make the second depend on how many values the first took.
  std::uint32_t state = 12345;
  double next() {
    // Unsigned arithmetic wraps at 2^32, which this step relies on. From 12345 the first new state
    // is 87628868.
    state = state * 1664525u + 1013904223u;
    // The low 8 bits are dropped and the other 24 divided by 2^24, so the result can be 0 but
    // stays below 1. The first value is 87628868 >> 8 = 342300, about 0.0204.
    return (state >> 8) / 16777216.0;
  }
};

// Far apart in light as well as in hue: about 9.7:1 by the WCAG formula, so yellow can serve as
// text on navy without being replaced by black or white.
const Colour kNavy{0.1, 0.15, 0.4, 1}, kYellow{0.95, 0.85, 0.2, 1};

// 70% navy on the left, 30% yellow on the right.
std::shared_ptr<const Image> twoColours(int side = 60) {
  // Whole-number arithmetic sets the edge: with side 60, columns 0 to 41 are navy and 42 to 59
  // yellow. The top left corner and the centre are both navy, which the screen tests below count
  // on.
  return picture(side, side, [=](int x, int) { return x < side * 7 / 10 ? kNavy : kYellow; });
}

// Each case checks the colours peculiar to its picture; the loop then holds every palette to the
// same rules of contrast, difference and repeatability. The noise case has no expected colours and
// rests on those rules alone.
TEST(PreviewPalette, KnownArtworksGiveKnownColoursThatRead) {
  struct Case {
    const char* name;
    std::shared_ptr<const Image> artwork;
    std::function<void(const Palette&)> check;
  };
  // Two generators, so that the grey picture and the noise picture do not shift each other's
  // numbers. The lambdas hold them by reference, but the pictures are fully drawn while the table
  // is built. The braces of Colour{...} fix the order of the three calls to next(); parentheses
  // would leave it to the compiler.
  Noise grain, colours;
  const Case cases[] = {
      {"two colours: the larger is the background, the other the text", twoColours(600),
       [](const Palette& p) {
         EXPECT_TRUE(test::near(p.background, kNavy));
         EXPECT_TRUE(test::near(p.primary, kYellow));
       }},
      {"a gradient from black to blue: a colour of the gradient behind", picture(600, 600,
                                                                                   [](int, int y) {
                                                                                     // Dividing by 599.0 and not 600 makes the last row
                                                                                     // exactly 1, so the gradient runs all the way from
                                                                                     // black to full blue.
                                                                                     return Colour{0, 0, y / 599.0, 1};
                                                                                   }),
       [](const Palette& p) {
         // No two blues of it reach 4.5:1 (the brightest against black is 2.4:1): white reads best.
         EXPECT_LT(p.background.red() + p.background.green(), 0.01);
         EXPECT_EQ(p.primary, Colour::white(1));
       }},
      {"near-grey: no colour of its own reads on it, so black text", picture(600, 600,
                                                                              [&](int, int) {
                                                                                // Greys from 0.49 up to just under 0.51, enough to
                                                                                // give the picture many slightly different pixels
                                                                                // without giving it a hue.
                                                                                return Colour::white(0.49 + 0.02 * grain.next());
                                                                              }),
       [](const Palette& p) {
         EXPECT_TRUE(test::near(p.background, Colour::white(0.5), 0.03));
         // On a grey of 0.5 the WCAG formula gives black about 5.3:1 and white about 4:1, so of
         // the two only black reaches 4.5:1.
         EXPECT_EQ(p.primary, Colour::black());
       }},
      {"noise", picture(600, 600, [&](int, int) { return Colour{colours.next(), colours.next(), colours.next(), 1}; }),
       [](const Palette&) {}},
      {"transparent: a dark grey with light text", picture(20, 20, [](int, int) { return Colour::clear(); }),
       [](const Palette& p) { EXPECT_TRUE(test::near(p.background, Colour::white(0.2))); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Palette p = Palette::of(*c.artwork);
    c.check(p);
    // Checked for pictures without usable colours too, so a palette must fall back to something
    // readable and still keep its two text colours apart.
    EXPECT_GE(app::contrast(p.primary, p.background), Palette::kLeastContrast);
    EXPECT_GE(app::contrast(p.secondary, p.background), Palette::kLeastContrast);
    EXPECT_NE(p.primary, p.secondary);
    // The same picture, the same colours.
    const Palette again = Palette::of(*c.artwork);
    // Compared exactly, with no tolerance: even a small drift between two runs over one picture
    // fails here.
    EXPECT_EQ(again.background, p.background);
    EXPECT_EQ(again.primary, p.primary);
    EXPECT_EQ(again.secondary, p.secondary);
  }
}

// The colour of the title's text: the pixel of its line least like the background behind it.
Colour titleColour(const Canvas& screen, const Rect& line, const Colour& behind) {
  // Also the answer when the rectangle is empty and no pixel is looked at.
  Colour best = behind;
  // Below any possible distance, so the first sample is taken even if it equals the background.
  double far = -1;
  // Half-point steps look at each pixel more than once at scale 1, so a line that starts at a
  // fraction of a point does not have its thin strokes stepped over.
  for (double y = line.minY(); y < line.maxY(); y += 0.5)
    for (double x = line.minX(); x < line.maxX(); x += 0.5) {
      const Colour c = screen.colourAt({x, y});
      // The three channel differences are added, giving 0 to 3; alpha is left out. A stroke's soft
      // edge is a blend and so lies nearer the background: green on black scores 1 when full and
      // 0.5 when half covered, so the full colour wins.
      const double d = std::abs(c.red() - behind.red()) + std::abs(c.green() - behind.green()) +
                       std::abs(c.blue() - behind.blue());
      if (d > far) far = d, best = c;
    }
  return best;
}

// Each case stores a few settings as the file would hold them, draws one screen and looks at
// points taken from the layout of those same settings, so the checks follow the artwork and title
// when they move.
TEST(PreviewScreens, EachSettingChangesWhatItShould) {
  const Size phone{320, 568};
  // Holds references to the locals of one turn of the loop, so a check may use it during the call
  // but must not keep it.
  struct Shown {
    const Canvas& screen;
    const app::PreviewLayout& at;
    const PreviewRenderer& renderer;
  };
  struct Case {
    const char* name;
    PreviewScreen screen;
    Dictionary stored;
    std::function<void(const Shown&)> check;
  };
  const Colour artworkCorner = kNavy;
  const Point aside{3, 420};  // beside the player, off text, artwork and grabbers
  const Case cases[] = {
      {"square artwork by default: its corner is the artwork's", PreviewScreen::Lock, {},
       [&](const Shown& s) {
         // Half a point in from the edge is the middle of the corner pixel, away from any blend
         // with what lies outside.
         EXPECT_TRUE(test::near(s.screen.colourAt({s.at.artwork.minX() + 0.5, s.at.artwork.minY() + 0.5}),
                                artworkCorner));
       }},
      {"rounded corners: the corner shows what is behind", PreviewScreen::Lock,
       {{"LSRoundedArtwork", Value(true)}, {"LSNoArtworkShadow", Value(true)}},
       [&](const Shown& s) {
         // The shadow is turned off in this case so that it cannot tint the corner; what shows
         // there is the background alone.
         EXPECT_FALSE(test::near(s.screen.colourAt({s.at.artwork.minX() + 0.5, s.at.artwork.minY() + 0.5}),
                                 artworkCorner, 0.1));
         // The centre is at half the width, inside the navy 70%, so this proves that the artwork
         // is still drawn and only its corner is gone.
         EXPECT_TRUE(test::near(s.screen.colourAt({s.at.artwork.midX(), s.at.artwork.midY()}), artworkCorner));
       }},
      {"solid background: the artwork's dominant colour", PreviewScreen::Lock,
       {{"LSArtworkBG", Value(true)}, {"LSBackgroundMode", Value(std::int64_t{3})}},
       [&](const Shown& s) { EXPECT_TRUE(test::near(s.screen.colourAt(aside), kNavy)); }},
      {"dimmed background: the artwork at half its light", PreviewScreen::Lock,
       {{"LSArtworkBG", Value(true)}, {"LSBackgroundMode", Value(std::int64_t{1})}},
       [&](const Shown& s) {
         EXPECT_TRUE(test::near(s.screen.colourAt(aside), Colour(0.05, 0.075, 0.2, 1)));
       }},
      {"custom text colour: the title's", PreviewScreen::Lock, {{"LSPrimaryColour", Value(std::string("#00ff00"))}},
       [&](const Shown& s) {
         EXPECT_TRUE(test::near(titleColour(s.screen, s.at.title, Colour::black()), Colour(0, 1, 0, 1), 0.05));
       }},
      {"colours from artwork: the title in the artwork's text colour", PreviewScreen::Lock,
       {{"LSColourFromArtwork", Value(true)}, {"LSPrimaryColour", Value(std::string("#00ff00"))}},
       [&](const Shown& s) {
         // Both settings are stored and the yellow must win: a colour taken from the artwork goes
         // before the custom green.
         EXPECT_TRUE(test::near(titleColour(s.screen, s.at.title, Colour::black()), kYellow, 0.05));
       }},
      {"custom offsets move and size the artwork", PreviewScreen::Lock,
       {{"LSCustomOffsets", Value(true)}, {"LSArtworkOffsetX", Value(std::int64_t{-40})},
        {"LSArtworkSize", Value(std::int64_t{200})}},
       [&](const Shown& s) {
         // The left edge is the phone's middle, 160, less half the size, 100, then moved by the
         // offset of -40, which gives 20.
         EXPECT_EQ(s.at.artwork, Rect(160 - 100 - 40, 150, 200, 200));
         // One point in from the new corner at (20, 150), to see that the drawing moved along with
         // the layout.
         EXPECT_TRUE(test::near(s.screen.colourAt({21, 151}), artworkCorner));
       }},
      {"grabbers shown by default", PreviewScreen::Lock, {},
       [&](const Shown& s) { EXPECT_GT(s.screen.colourAt({160, 8.5}).red(), 0.5); }},
      {"grabbers hidden", PreviewScreen::Lock, {{"LSHideGrabbers", Value(true)}},
       [&](const Shown& s) { EXPECT_LT(s.screen.colourAt({160, 8.5}).red(), 0.5); }},
      {"no blur: the wallpaper beside the player as it is", PreviewScreen::Lock, {{"LSNoBlur", Value(true)}},
       [&](const Shown& s) {
         const Colour clear = s.screen.colourAt({3, s.at.artwork.midY()});
         EXPECT_GT(clear.blue(), 0.2);  // the blurred panel darkens it below that
       }},
      {"turned off: nothing themed, the artwork small and square", PreviewScreen::Lock,
       {{"LSEnabled", Value(false)}, {"LSRoundedArtwork", Value(true)}, {"LSPrimaryColour", Value(std::string("#00ff00"))}},
       [&](const Shown& s) {
         // The switch goes before the other settings: the rounded corners and green text are still
         // stored, yet the corner stays square and the title white.
         EXPECT_EQ(s.at.artwork.width(), 180);
         EXPECT_TRUE(test::near(s.screen.colourAt({s.at.artwork.minX() + 0.5, s.at.artwork.minY() + 0.5}),
                                artworkCorner));
         EXPECT_TRUE(test::near(titleColour(s.screen, s.at.title, Colour::black()), Colour::white(1), 0.05));
       }},
      {"numbers no slider gives are held to the screen", PreviewScreen::Lock,
       {{"LSCustomOffsets", Value(true)}, {"LSArtworkSize", Value(1e300)},
        {"LSArtworkOffsetX", Value(std::numeric_limits<double>::quiet_NaN())}, {"LSArtworkBG", Value(true)},
        {"LSBackgroundMode", Value(-1e300)}},
       [&](const Shown& s) {
         // The size is held to 568, the phone's longer side. Converting a number like 1e300 to an
         // integer type is undefined in C++, so it has to be bounded while still a double.
         EXPECT_EQ(s.at.artwork.width(), 568);
         // Comparisons with NaN are false, so a plain test against a least and a greatest value
         // can let it through. Here the offset must count as none, leaving the artwork centred at
         // 160.
         EXPECT_EQ(s.at.artwork.midX(), 160);
         EXPECT_EQ(s.screen.pixelWidth(), 320);
       }},
      {"the music app's plain artwork background", PreviewScreen::Music,
       {{"MusicArtworkBG", Value(true)}, {"MusicBackgroundMode", Value(std::int64_t{2})}},
       [&](const Shown& s) { EXPECT_TRUE(test::near(s.screen.colourAt({3, 560}), kNavy)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PreviewSettings settings = PreviewSettings::read(c.stored, {});
    const PreviewRenderer renderer({settings, twoColours(), nullptr, nullptr});
    // The layout must come from the same screen, settings and size as the drawing below, or the
    // points checked would not lie where things were drawn.
    const app::PreviewLayout at = PreviewRenderer::layout(c.screen, settings.of(c.screen), phone);
    // At scale 1 a point is one pixel, so the 320-point phone gives a canvas 320 pixels wide.
    const Canvas screen = renderer.render(c.screen, phone, 1);
    c.check({screen, at, renderer});
  }
}

TEST(PreviewScreens, TheMusicAppsVolumeSliderHides) {
  const Size phone{320, 568};
  // Draws the screen with only this one setting changed and counts the nearly white pixels in the
  // volume's row, across the full width.
  auto knob = [&](bool hidden) {
    const PreviewRenderer renderer(
        {PreviewSettings::read({{"MusicHideVolume", Value(hidden)}}, {}), twoColours(), nullptr, nullptr});
    const Canvas screen = renderer.render(PreviewScreen::Music, phone, 1);
    // The knob is white, on a dark grey screen, in the volume's row below the controls.
    return test::countPixels(screen, Rect(0, 528, 320, 20), [](const Colour& c) { return c.red() > 0.95; });
  };
  EXPECT_GT(knob(false), 50);
  // Exactly none: this also shows that nothing else in the row is that white, so the count above
  // is the knob's own.
  EXPECT_EQ(knob(true), 0);
}

TEST(PreviewScreens, TheLockScreensShadowFallsBelowTheArtwork) {
  const Size phone{320, 568};
  // Gives the colour three points under the middle of the artwork's lower edge. It is returned by
  // value, since the renderer and canvas are temporaries that end with the statement.
  auto below = [&](bool noShadow) {
    const PreviewSettings settings = PreviewSettings::read({{"LSNoArtworkShadow", Value(noShadow)}}, {});
    const Rect art = PreviewRenderer::layout(PreviewScreen::Lock, settings.lock, phone).artwork;
    return PreviewRenderer({settings, twoColours(), nullptr, nullptr}).render(PreviewScreen::Lock, phone, 1)
        .colourAt({art.midX(), art.maxY() + 3});
  };
  // The shadow darkens what it falls on, so the blue with it must be lower by more than 0.03, a
  // margin that keeps rounding from passing as a shadow.
  EXPECT_LT(below(false).blue() + 0.03, below(true).blue());
}

TEST(PreviewScreens, HeldSidewaysTheArtworkTakesTheLeftHalfAndTheTextTheRight) {
  for (PreviewScreen screen : {PreviewScreen::Lock, PreviewScreen::Music}) {
    SCOPED_TRACE(app::screenName(screen));
    const PreviewSettings settings = PreviewSettings::read({}, {});
    // Only the layout is needed here; nothing is drawn. Width and height are swapped, so the
    // halves meet at 568 / 2 = 284.
    const app::PreviewLayout at = PreviewRenderer::layout(screen, settings.of(screen), {568, 320});
    EXPECT_LE(at.artwork.maxX(), 284);
    EXPECT_LE(at.artwork.maxY(), 320);
    EXPECT_GE(at.title.minX(), 284);
  }
}

TEST(PreviewArtwork, RoundedAndMaskedArtworkIsClearWhereItIsCut) {
  const app::Mipmap art(twoColours());
  // The corner pixel decides both cases: fully opaque when square and fully clear when rounded,
  // with no in-between value accepted.
  EXPECT_EQ(PreviewRenderer::artworkLayer(art, 100, 2, false, nullptr).pixel(0, 0).alpha(), 1);
  EXPECT_EQ(PreviewRenderer::artworkLayer(art, 100, 2, true, nullptr).pixel(0, 0).alpha(), 0);
  // A mask clear on its left half cuts the artwork's left half away; drawn
  // from a level of it, a mask larger than the artwork cuts it so too.
  for (int side : {30, 900}) {
    // With side 30 the mask is clear for columns 0 to 14, with side 900 for 0 to 449: the same cut
    // at half the width, once from a mask that must be enlarged and once from one that must be
    // shrunk.
    const app::Mipmap mask(picture(side, side, [side](int x, int) { return x < side / 2 ? Colour::clear() : Colour::black(); }));
    Canvas masked = PreviewRenderer::artworkLayer(art, 100, 2, false, &mask);
    // The layer is 100 points wide and cut at 50. Points at 20 and 80 stay clear of the edge,
    // where scaling the mask may leave partial alpha.
    EXPECT_EQ(masked.colourAt({20, 50}).alpha(), 0) << side;
    EXPECT_EQ(masked.colourAt({80, 50}).alpha(), 1) << side;
  }
}

TEST(PreviewArtwork, AThemesMaskIsFoundAsTheRootPageFindsThemes) {
  test::TempDir root;
  // Set up before FileSystem::real, which is given only a device path and turns it into one inside
  // this temporary root.
  HostEnvironment host({.root = root.path()});
  const std::string theme = FileSystem::real(std::string(app::DeviceRoot::kThemesFolder) + "/Round");
  std::filesystem::create_directories(theme + "/iPhone");
  // The mask's contents do not matter to this test, only that a readable PNG lies at the path the
  // search should reach.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 9, 9);
  ASSERT_EQ(cairo_surface_write_to_png(s, (theme + "/iPhone/Mask@3x.png").c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(s);
  EXPECT_TRUE(app::themeMask("Round", "iPhone"));
  EXPECT_TRUE(app::themeMask("Round", "iPhone6+"));  // a wide phone takes the phone's mask
  // No iPad folder exists at this point. The order matters, as the test makes one further down,
  // with a file in it that is no picture.
  EXPECT_FALSE(app::themeMask("Round", "iPad"));
  EXPECT_FALSE(app::themeMask("Default", "iPhone"));
  EXPECT_FALSE(app::themeMask("../Round", "iPhone"));
  // One that is there but no picture is said, and no mask is used.
  std::filesystem::create_directories(theme + "/iPad");
  // The unnamed stream closes at the end of the statement, so the text is on disk before themeMask
  // looks for it.
  std::ofstream(theme + "/iPad/Mask@3x.png") << "not a picture";
  std::string problem;
  EXPECT_FALSE(app::themeMask("Round", "iPad", &problem));
  EXPECT_NE(problem.find("not a PNG file"), std::string::npos) << problem;
}

// A good picture is chosen first; each refused choice after it must give its own reason and leave
// both the image and its name as they were.
TEST(PreviewArtwork, ABadChoiceIsRefusedAndTheLastGoodOneStays) {
  test::TempDir dir;
  const std::string text = dir.file("notes.png"), cut = dir.file("cut.png"), good = dir.file("good.png");
  std::ofstream(text) << "just words";
  // The size of 40 by 30 marks this picture, so the last check can tell it from the built-in one
  // by its width.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 30);
  ASSERT_EQ(cairo_surface_write_to_png(s, good.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(s);
  {
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The first half still holds the PNG signature but not the end of the data, so this must be
    // reported as damaged and not as some other kind of file.
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  Artwork artwork;
  ASSERT_TRUE(artwork.choose("ocean").ok());
  auto ocean = artwork.image();
  struct Case {
    std::string choice, says;
  };
  const Case refused[] = {{text, "not a PNG file"},
                          {cut, "a damaged PNG file"},
                          {dir.file("absent.png"), "no such file"},
                          {dir.path() + "/.png", "not a regular file"},
                          {"nosuch", "choose sunset, ocean, record, paper"}};
  // The table above holds only the path; the folder has to exist before the loop, or the answer
  // would be "no such file".
  std::filesystem::create_directory(dir.path() + "/.png");
  for (const Case& c : refused) {
    SCOPED_TRACE(c.choice);
    Status chosen = artwork.choose(c.choice);
    ASSERT_FALSE(chosen.ok());
    EXPECT_EQ(chosen.failure().kind, FailureKind::BadRequest);
    EXPECT_NE(chosen.reason().find(c.says), std::string::npos) << chosen.reason();
    EXPECT_EQ(artwork.image(), ocean);
    EXPECT_EQ(artwork.name(), "ocean");
  }
  // The refusals must not leave the object stuck: a good file is still taken afterwards.
  ASSERT_TRUE(artwork.choose(good).ok());
  EXPECT_EQ(artwork.image()->pixelWidth(), 40);
}

// Each call of vp starts the program anew, so one run can affect the next only through the files
// under the shared root. Each test gets folders of its own.
class PreviewCommand : public ::testing::Test {
 protected:
  test::ProgramResult vp(std::vector<std::string> args, const std::string& input = {}) {
    // The option goes in front of the command: "preview -o x" is run as "--root FOLDER preview -o
    // x".
    args.insert(args.begin(), {"--root", root_.path()});
    return test::runProgram(args, input);
  }
  // Pictures go to a second folder, so that what the tests write does not mix with the device's
  // files.
  test::TempDir root_, pictures_;
};

TEST_F(PreviewCommand, DrawsTheChosenScreenFromTheSettingsFile) {
  const std::string before = pictures_.file("before.png"), after = pictures_.file("after.png");
  auto r = vp({"preview", "music", "-o", before, "--artwork", "paper"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The phone's 320 by 568 points at two pixels a point.
  EXPECT_NE(r.out.find("Wrote " + before + " (640 x 1136)"), std::string::npos) << r.out;
  ASSERT_EQ(vp({"set", "MusicOtherPrefs", "ArtworkBG", "on"}).status, 0);
  ASSERT_EQ(vp({"preview", "music", "-o", after, "--artwork", "paper"}).status, 0);
  auto b = Image::fromFile(before), a = Image::fromFile(after);
  ASSERT_TRUE(b && a);
  // Beside the player, the dark grey background has become the blurred paper.
  EXPECT_LT(test::pixelOf(*b, 4, 1100).red(), 0.2);
  // Pixel (4, 1100) is point (2, 550), close to the left edge and near the bottom. Only the
  // setting changed between the two runs, so the step from under 0.2 to over 0.5 comes from it.
  EXPECT_GT(test::pixelOf(*a, 4, 1100).red(), 0.5);
}

TEST_F(PreviewCommand, AnArtworkThatCannotBeReadIsABadRequest) {
  const std::string bad = pictures_.file("bad.png"), out = pictures_.file("out.png");
  std::ofstream(bad) << "<html>";
  auto r = vp({"preview", "-o", out, "--artwork", bad});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("error: cannot use " + bad + " as artwork: not a PNG file"), std::string::npos) << r.err;
  // The refusal must come before the output is opened, or an empty file would be left behind.
  EXPECT_FALSE(std::filesystem::exists(out));
  // The simulator refuses it in the same words, before it serves.
  r = vp({"serve", "--port", "0", "--artwork", bad});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("error: cannot use " + bad + " as artwork: not a PNG file"), std::string::npos) << r.err;
  r = vp({"preview", "sideways", "-o", out});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("choose lock, music"), std::string::npos) << r.err;
  // In a script, the step fails and says why on its line.
  r = vp({"run", "-"}, "artwork " + bad + "\npreview " + out + "\n");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("not a PNG file"), std::string::npos) << r.err;
}

TEST_F(PreviewCommand, AnUnreadableSettingsFileIsSaidAndTheDefaultsShown) {
  ASSERT_EQ(vp({"init"}).status, 0);
  const std::string settings = root_.path() + "/User/Library/Preferences/com.mirthwick.velumine.plist";
  // Opening the stream empties the file that init made, so the garbage is all it holds. A stream
  // creates no folders, which is why init runs first.
  std::ofstream(settings) << "garbage";
  const std::string out = pictures_.file("lock.png");
  auto r = vp({"preview", "-o", out});
  // Unlike a bad artwork, an unreadable settings file is only a warning: the status is 0 and the
  // picture is still written.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("warning: cannot read " + settings), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the preview shows the defaults"), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::exists(out));
}

TEST_F(PreviewCommand, AScriptStepDrawsThePreviewAfterAChange) {
  const std::string out = pictures_.file("lock.png");
  // All steps run in one program, so the preview has to use the artwork and the setting from the
  // steps before it.
  auto r = vp({"run", "-"}, "artwork record\nopen LockOtherPrefs\nset ArtworkBG on\nwait 1\npreview lock " + out + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  auto p = Image::fromFile(out);
  ASSERT_TRUE(p);
  // The record's near-black behind everything, blurred.
  EXPECT_LT(test::pixelOf(*p, 4, 840).red(), 0.15);
}

}  // namespace
}  // namespace vl
