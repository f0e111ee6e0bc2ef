// The window on SDL's offscreen driver: what it draws of a world (shapes,
// fog, transparency, water, labels in both scripts), how it takes bad input
// (missing fonts, bad textures, no sound device, no context, no size), and
// real SDL events reaching the world's widgets at any window shape.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/engine/presentation.h"
#include "platform/engine/widgets.h"
#include "platform/window/fonts.h"
#include "platform/window/window.h"
#include "tests/platform/window/screenshots.h"
#include "tests/support/log_recorder.h"
#include "tests/support/temp_folder.h"

namespace window_test {
namespace {

using engine::Obj;
using engine::Vec3;
using shots::Rgb;

// Each test builds a scene out of world objects, steps the world by this fixed sixtieth of a
// second, and then checks pixels read back, log lines, sound counts or widget state. The window is
// driven by the world it is attached to: drawing, sound and pending events are all handled as the
// world steps, so a change shows only after the next step. WindowTest holds the world, the window
// and the scene builders, and WindowInput adds a button and a text field on top. Environment
// variables choose the drivers, so they must be set before the window opens.
constexpr double kFrame = 1.0 / 60;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before setenv runs, because the pointer from getenv may no longer be
    // valid once the variable changes.
    if (const char* old = std::getenv(name)) old_ = old;
    // Kept apart from the text so that a variable that was set but empty is put back as empty,
    // while one that did not exist is removed again.
    had_ = std::getenv(name) != nullptr;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Only the pointer is kept and the destructor uses it again, so the name must outlive the
  // object; the callers pass string literals.
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// SDL's disk driver, for one test: it plays into a file as fast as it is
// asked, real sound output without a sound card.
struct DiskAudio {
  // The folder must stay the first member: members are built in order, and the sound file's path
  // is made from it. On the way out the variables are restored first and the folder goes last.
  test_support::TempFolder folder;
  ScopedEnv driver{"SDL_AUDIODRIVER", "disk"};
  ScopedEnv file{"SDL_DISKAUDIOFILE", (folder.path() / "out.raw").c_str()};
  ScopedEnv delay{"SDL_DISKAUDIODELAY", "0"};
};

class WindowTest : public testing::Test {
 protected:
  // The test framework builds a new fixture for each test, so these calls overwrite whatever an
  // earlier test left behind. A test that wants another driver sets it in its body, after this and
  // before Open.
  WindowTest() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  // Pacing is turned off whatever options come in, so that steps are not held to real time.
  // Attaching comes last, as it needs an opened window; from then on stepping the world runs the
  // window too.
  void Open(window::WindowOptions options = {}) {
    options.paced = false;
    std::string error;
    win = window::Window::Open(options, &error);
    ASSERT_TRUE(win) << error;
    win->Attach(world);
  }
  // Reads the pixels once, after the last step. Frame(30) is therefore half a second of game time
  // and one picture. Tests that only need the world to move on ignore the result.
  engine::Texture Frame(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.Step(kFrame);
    return win->ReadPixels();
  }
  // A camera 6 units behind the origin looking at it.
  Obj Camera(engine::Color background = {0.2f, 0.3f, 0.4f, 1}) {
    // The camera looks along +z, so a smaller z is nearer to it. With 60 degrees across, half the
    // view at the origin is 6 * tan(30°) = 3.46 units wide, which makes about 78 pixels per unit
    // in a frame 540 pixels wide. The probe positions in the tests follow from this.
    Obj cam = world.CreateObject("Camera");
    cam.SetPosition({0, 0, -6});
    cam.AddComponent<engine::Camera>([&](engine::Camera& c) {
      c.background = background;
      c.horizontal_fov = 60;
    });
    return cam;
  }
  // The position is the shape's centre. An empty parent, the default, leaves the object without
  // one; passing a parent lets a test hide the shape through it.
  Obj Shape(const std::string& name, engine::ShapeKind kind, Vec3 at, Vec3 size, engine::Color color, Obj parent = {}) {
    Obj o = world.CreateObject(name, parent);
    o.SetPosition(at);
    o.AddComponent<engine::Shape>([&](engine::Shape& s) {
      s.kind = kind;
      s.size = size;
      s.color = color;
    });
    return o;
  }
  Obj Label(const std::string& text, engine::Vec2 at, float w, float h, int size = 60) {
    Obj o = world.CreateObject("Label");
    o.SetPosition({at.x, at.y, 0});
    // The object's position is the middle of the box, in canvas units: a width of 800 at x = 540
    // spans 140 to 940. The label is no raycast target, so it does not take pointer input from a
    // widget under it.
    o.AddComponent<engine::Widget>([&](engine::Widget& wd) {
      wd.width = w;
      wd.height = h;
      wd.raycast_target = false;
    });
    o.AddComponent<engine::Label>([&](engine::Label& l) {
      l.text = text;
      l.font_size = size;
      l.color = {1, 1, 1, 1};
    });
    return o;
  }
  // A plain panel (an image widget) centred at `at`.
  Obj Panel(engine::Vec2 at, float w, float h, engine::Color color = {1, 1, 1, 1}) {
    Obj o = world.CreateObject("Panel");
    o.SetPosition({at.x, at.y, 0});
    // Unlike a label, a panel keeps the default raycast setting, which is what lets WindowInput
    // turn one into a button that can be hit.
    o.AddComponent<engine::Widget>([&](engine::Widget& wd) {
      wd.width = w;
      wd.height = h;
    });
    o.AddComponent<engine::Image>([&](engine::Image& i) { i.color = color; });
    return o;
  }
  // Canvas pixels (1080 x 1920) to the frame's pixels.
  engine::Vec2 Px(engine::Vec2 canvas) const { return win->Box().ToWindow(canvas); }

  // Declared before the window so that it is destroyed after it: the window is attached to this
  // world and must not outlive it.
  engine::World world;
  std::unique_ptr<window::Window> win;
};

TEST_F(WindowTest, DrawsTheCamerasViewLitWithHiddenObjectsLeftOut) {
  Open();
  Camera();
  Shape("Red", engine::ShapeKind::Box, {0, 0, 0}, {2, 2, 2}, {0.9f, 0.1f, 0.1f, 1});
  Obj hidden_parent = world.CreateObject("Hidden");
  // At z = -3 the sphere stands between the camera and the red box, so if hiding the parent did
  // not hide the child, the centre pixel would be green.
  Shape("Green", engine::ShapeKind::Sphere, {0, 0, -3}, {1.5f, 1.5f, 1.5f}, {0.1f, 0.9f, 0.1f, 1}, hidden_parent);
  hidden_parent.Hide();
  world.GetRender().fog = false;
  engine::Texture f = Frame();
  ASSERT_EQ(f.width, 540);
  ASSERT_EQ(f.height, 960);
  Rgb centre = shots::At(f, 270, 480);
  EXPECT_GT(centre.r, 120);
  EXPECT_LT(centre.g, 60) << "the hidden sphere in front is not drawn";
  Rgb corner = shots::At(f, 5, 5);
  // The corner shows the plain background: 0.2 * 255 = 51 for red and 0.4 * 255 = 102 for blue.
  EXPECT_NEAR(corner.r, 51, 3);
  EXPECT_NEAR(corner.b, 102, 3);
  EXPECT_GT(win->Stats().draw_calls, 0);
}

TEST_F(WindowTest, FogTurnsFarShapesToTheFogColour) {
  Open();
  Camera({0, 0, 0, 1});
  world.GetRender().fog = true;
  world.GetRender().fog_density = 0.08f;
  world.GetRender().fog_color = {1, 1, 1, 1};
  Shape("Near", engine::ShapeKind::Box, {-0.8f, 0, -3}, {0.6f, 0.6f, 0.6f}, {0.1f, 0.1f, 0.8f, 1});
  Shape("Far", engine::ShapeKind::Box, {4, 0, 30}, {3, 3, 3}, {0.1f, 0.1f, 0.8f, 1});
  engine::Texture f = Frame();
  // Near: left of centre (around x 145); far: right of centre (around x 322).
  Rgb near = shots::Mean(f, 140, 476, 150, 484);
  // The probes come from the perspective. The near box is 3 units away, about 156 pixels per unit,
  // so x = -0.8 lands at 270 - 125 = 145. The far one is 36 units away, about 13 pixels per unit,
  // so x = 4 lands at 270 + 52 = 322. Both boxes have the same low red, so extra red in the far
  // one can only come from the white fog.
  Rgb far = shots::Mean(f, 316, 476, 328, 484);
  EXPECT_GT(near.b, 60) << "the near box is there";
  EXPECT_GT(far.r, near.r + 40) << "far " << far.r << " near " << near.r;
}

TEST_F(WindowTest, TransparentShapesShowWhatLiesBehindThem) {
  Open();
  Camera();
  world.GetRender().fog = false;
  Shape("Red", engine::ShapeKind::Box, {0, 0, 0}, {2, 2, 2}, {0.9f, 0.1f, 0.1f, 1});
  Obj glass = Shape("Glass", engine::ShapeKind::Plane, {0, 0, -2}, {3, 1, 3}, {0.1f, 0.1f, 0.9f, 0.5f});
  glass.SetEulerAngles({-90, 0, 0});  // upright, facing the camera
  engine::Texture f = Frame();
  Rgb centre = shots::At(f, 270, 480);
  // Neither shape could give both colours alone. The glass has a red of 0.1 at half opacity, about
  // 13 of 255, so the red must come through from the box; the box has a blue of only 0.1, so the
  // blue must come from the glass.
  EXPECT_GT(centre.r, 50);
  EXPECT_GT(centre.b, 80);
}

TEST_F(WindowTest, TheWaterRipplesWithGameTime) {
  Open();
  Obj cam = Camera();
  cam.SetPosition({0, 3, -6});
  cam.LookAt({0, 0, 4});
  Shape("Water", engine::ShapeKind::Plane, {0, 0, 10}, {30, 1, 40}, {0.2f, 0.45f, 0.6f, 1});
  engine::Texture a = Frame();
  // Thirty steps put half a second of game time between the two pictures, however quickly the
  // machine runs them.
  engine::Texture b = Frame(30);
  int changed = 0;
  // Samples the lower part of the picture, where the plane is seen from above: 30 rows of 50
  // points, 1500 in all. A blue change of 4 or less is ignored, and more than 50 moved points are
  // enough.
  for (int y = 600; y < 900; y += 10)
    for (int x = 20; x < 520; x += 10) {
      Rgb p = shots::At(a, x, y), q = shots::At(b, x, y);
      changed += std::abs(p.b - q.b) > 4 ? 1 : 0;
    }
  EXPECT_GT(changed, 50);
}

TEST_F(WindowTest, LabelsHaveInkInTheirBoxAndArabicStartsAtTheRightEnd) {
  Open();
  Camera({0, 0, 0, 1});
  Label("Hello river", {540, 400}, 800, 120);
  Label("\uFEE3\uFEAE\uFEA3\uFE92\uFE8E", {540, 1000}, 800, 120);  // shaped, in visual order
  engine::Texture f = Frame();
  const Rgb black{0, 0, 0};
  engine::Vec2 a0 = Px({140, 340}), a1 = Px({940, 460});
  EXPECT_GT(shots::Ink(f, int(a0.x), int(a0.y), int(a1.x), int(a1.y), black), 200);
  // The frame is half the canvas in each direction, so this box runs from (70, 470) to (470, 530).
  // Its middle is x = 270, and the ink must reach past x = 450.
  engine::Vec2 b0 = Px({140, 940}), b1 = Px({940, 1060});
  int right = shots::RightmostInk(f, int(b0.x), int(b0.y), int(b1.x), int(b1.y), black);
  int left = shots::LeftmostInk(f, int(b0.x), int(b0.y), int(b1.x), int(b1.y), black);
  ASSERT_GE(right, 0) << "the Arabic label has no ink";
  EXPECT_GT(right, int(b1.x) - 20) << "right to left: the line ends at the box's right end";
  EXPECT_GT(left, int((b0.x + b1.x) / 2)) << "a short Arabic line keeps to the right";
  // Latin is centred.
  int latin_left = shots::LeftmostInk(f, int(a0.x), int(a0.y), int(a1.x), int(a1.y), black);
  int latin_right = shots::RightmostInk(f, int(a0.x), int(a0.y), int(a1.x), int(a1.y), black);
  EXPECT_NEAR((latin_left + latin_right) / 2.0, 270, 12);
}

TEST_F(WindowTest, ALabelTooDarkForItsPanelIsDrawnLight) {
  Open();
  Panel({540, 960}, 900, 600, {0.1f, 0.12f, 0.2f, 1});
  Obj dark = Label("Bag", {540, 800}, 600, 120);
  // The helper makes white letters; black is set before the first frame, so no frame is drawn with
  // the white.
  dark.Require<engine::Label>().color = {0, 0, 0, 1};
  Panel({540, 1500}, 900, 300, {0.95f, 0.75f, 0.2f, 1});
  Obj on_yellow = Label("Start", {540, 1500}, 600, 120);
  on_yellow.Require<engine::Label>().color = {0, 0, 0, 1};
  engine::Texture f = Frame();
  engine::Vec2 a = Px({240, 740}), b = Px({840, 860});
  // The background is the panel's colour in bytes: 0.1, 0.12 and 0.2 times 255. Black letters
  // would differ from it by at most 51, so with a threshold of 120 only clearly lighter pixels
  // count as ink.
  EXPECT_GT(shots::Ink(f, int(a.x), int(a.y), int(b.x), int(b.y), {26, 31, 51}, 120), 100) << "light letters";
  engine::Vec2 c = Px({240, 1440}), d = Px({840, 1560});
  Rgb yellow = shots::At(f, int(c.x) + 2, int(c.y) + 2);
  // Counts dark pixels directly, since here the letters must stay black: the panel's red is 0.95 *
  // 255 = 242, far above the limit of 80.
  int dark_ink = 0;
  for (int y = int(c.y); y < int(d.y); ++y)
    for (int x = int(c.x); x < int(d.x); ++x) dark_ink += shots::At(f, x, y).r < 80 ? 1 : 0;
  EXPECT_GT(dark_ink, 100) << "black on the yellow panel stays black (" << yellow.r << ")";
}

TEST_F(WindowTest, AnImageTurnsWithItsObject) {
  Open();
  Obj spinner = Panel({540, 960}, 400, 400);
  auto ink_at = [&](engine::Texture& f, engine::Vec2 canvas) {
    engine::Vec2 p = Px(canvas);
    return shots::At(f, int(p.x), int(p.y)).r > 200;
  };
  engine::Texture upright = Frame();
  EXPECT_TRUE(ink_at(upright, {350, 770})) << "a corner of the upright square";
  EXPECT_FALSE(ink_at(upright, {540, 730}));
  // The square's half side is 200 and its half diagonal about 283. The point (540, 730) is 230
  // above the centre: outside the upright square but inside the turned one. The point (350, 770)
  // is 190 away both across and up, which is inside the upright square and outside the turned one.
  spinner.SetEulerAngles({0, 0, 45});
  engine::Texture turned = Frame();
  EXPECT_FALSE(ink_at(turned, {350, 770})) << "the corner turned away";
  EXPECT_TRUE(ink_at(turned, {540, 730})) << "a corner turned up";
}

TEST_F(WindowTest, MissingGlyphsAndAMissingFontAreBoxesAndALogLine) {
  window::WindowOptions options;
  // The path does not exist on purpose. Opening must still succeed, since the fixture's Open
  // asserts a window; the fault may show only in the log and in how the letters look.
  options.latin_font = "/nonexistent/font.ttf";
  Open(options);
  Camera({0, 0, 0, 1});
  Label("Abc \uE000", {540, 960}, 800, 200);
  engine::Texture f = Frame();
  EXPECT_TRUE(test_support::Logged(world).ContainsPart("/nonexistent/font.ttf cannot be opened"));
  engine::Vec2 a = Px({140, 860}), b = Px({940, 1060});
  EXPECT_GT(shots::Ink(f, int(a.x), int(a.y), int(b.x), int(b.y), {0, 0, 0}), 50) << "boxes stand in for the letters";
}

TEST_F(WindowTest, TexturesTheWindowCannotShowAreLoggedAndTheShapeKeepsItsColour) {
  Open();
  Camera();
  world.GetRender().fog = false;
  Obj a = Shape("Empty", engine::ShapeKind::Box, {-1.2f, 0, 0}, {1.5f, 1.5f, 1.5f}, {0.9f, 0.9f, 0.1f, 1});
  a.Require<engine::Shape>().texture = std::make_shared<engine::Texture>(0, 0, 3, "nothing");
  Obj b = Shape("Huge", engine::ShapeKind::Box, {1.2f, 0, 0}, {1.5f, 1.5f, 1.5f}, {0.9f, 0.9f, 0.1f, 1});
  b.Require<engine::Shape>().texture = std::make_shared<engine::Texture>(10000, 10000, 3, "huge");
  // Two frames, so that a message written on each frame would be counted twice below.
  engine::Texture f = Frame(2);
  EXPECT_TRUE(test_support::Logged(world).ContainsPart("texture \"nothing\" of 0x0 pixels has no pixels"));
  EXPECT_TRUE(test_support::Logged(world).ContainsPart("texture \"huge\" of 10000x10000 pixels is larger than"));
  EXPECT_EQ(test_support::Logged(world).Count(
                "window: texture \"huge\" of 10000x10000 pixels is larger than 4096 pixels on a side; drawn without it"),
            1u)
      << "logged once, not every frame";
  // The patches lie well inside the boxes' front faces, which cover roughly x 96 to 230 and x 310
  // to 444. The background's red is 51 and its green 77, so values above 120 mean that the yellow
  // was drawn.
  Rgb left = shots::Mean(f, 170, 470, 190, 490), right = shots::Mean(f, 350, 470, 370, 490);
  EXPECT_GT(left.r, 120);
  EXPECT_GT(left.g, 120);
  EXPECT_GT(right.r, 120);
}

TEST_F(WindowTest, PlayingSourcesSoundUntilStoppedAndAMissingClipIsSilent) {
  Open();
  Obj o = world.CreateObject("Sounds");
  auto music = o.AddComponent<engine::AudioSource>([](engine::AudioSource& a) {
    a.clip = "Music";
    a.loop = true;
  });
  auto missing = o.AddComponent<engine::AudioSource>([](engine::AudioSource& a) { a.clip = "NoSuchClip"; });
  Frame();
  EXPECT_EQ(win->SoundsPlaying(), 0u);
  music->Play();
  missing->Play();
  Frame();
  // One and not two: the source whose clip is missing was told to play as well, but it must not
  // count as a sound.
  EXPECT_EQ(win->SoundsPlaying(), 1u);
  EXPECT_TRUE(test_support::Logged(world).ContainsPart("sound \"NoSuchClip\" not found"));
  music->Play();  // playing again restarts the loop, it does not add a second one
  Frame();
  EXPECT_EQ(win->SoundsPlaying(), 1u);
  o.Hide();
  Frame();
  EXPECT_EQ(win->SoundsPlaying(), 0u) << "a hidden source falls silent";
  o.Show();
  // Stopped before the next step, so this checks only that a shown but stopped source is silent,
  // not whether showing a source resumes it.
  music->Stop();
  Frame();
  EXPECT_EQ(win->SoundsPlaying(), 0u);
}

// The loudest band of the spectrum the world has now.
float LoudestBand(engine::World& world) {
  // Starting from 0 makes an empty spectrum count as silence.
  float loudest = 0;
  for (float band : world.GetAudio().Spectrum(16)) loudest = std::max(loudest, band);
  return loudest;
}

// Steps frames until the spectrum is loud (`loud`) or silent (not `loud`):
// at most `frames` frames, and for a loaded machine (whose sound thread may
// wait its turn) at least until `at_least` has passed. True when it got there.
bool StepUntil(engine::World& world, bool loud, int frames,
               std::chrono::milliseconds at_least = std::chrono::milliseconds(0)) {
  // The loop goes on while either limit is unused, so a failure needs both used up. With 30 frames
  // and 100 ms a quick machine steps far more than 30 times, while a slow one still gets its 30.
  // Real time matters because the sound is made on another thread, which the yield lets run.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames || std::chrono::steady_clock::now() - start < at_least; ++i) {
    world.Step(kFrame);
    if ((LoudestBand(world) > 0.001f) == loud) return true;
    std::this_thread::yield();
  }
  return false;
}

TEST_F(WindowTest, TheSpectrumIsOfWhatIsPlayedThroughTheMixers) {
  // Must come before Open, which picks the sound driver from the environment.
  DiskAudio disk;
  Open();
  Obj o = world.CreateObject("Sounds");
  // A loop: the driver may play minutes of it between two frames.
  auto music = o.AddComponent<engine::AudioSource>([](engine::AudioSource& a) {
    a.clip = "Music";
    a.loop = true;
  });
  EXPECT_FALSE(StepUntil(world, true, 30, std::chrono::milliseconds(100))) << "nothing plays yet";
  // Turned down before the music starts, so that nothing loud gets out first. The silence checks
  // get short limits because they run to the end when they pass; the later checks can allow 20
  // seconds because they return as soon as the state is reached.
  world.GetAudio().Mixer("Music").SetFloat("volume", -80);
  music->Play();
  EXPECT_FALSE(StepUntil(world, true, 30, std::chrono::milliseconds(100))) << "the music mixer is down";
  world.GetAudio().Mixer("Music").SetFloat("volume", 0);
  EXPECT_TRUE(StepUntil(world, true, 600, std::chrono::seconds(20))) << "the music mixer is up: the loop is heard";
  music->Stop();
  EXPECT_TRUE(StepUntil(world, false, 600, std::chrono::seconds(20))) << "stopped, it falls silent";
}

// A voice arriving from the network, as a tone: a frame's worth of samples
// each time the output asks, while it speaks.
class ToneStream : public engine::AudioStream {
 public:
  bool speaking = false;
  std::vector<float> TakeSamples(std::size_t max) override {
    if (!speaking) return {};
    // Gives at most a sixtieth of a second of sound, less if fewer samples are asked for, and an
    // empty vector while nobody speaks.
    std::vector<float> out(std::min<std::size_t>(max, kSampleRate / 60));
    // The phase lives on between calls, so the 1000 Hz tone runs on without a jump. A full block
    // holds about 16.7 periods, so restarting at zero would click at each block.
    for (float& x : out) x = 0.3f * static_cast<float>(std::sin(phase_ += 2 * 3.14159265 * 1000 / kSampleRate));
    return out;
  }

 private:
  double phase_ = 0;
};

TEST_F(WindowTest, AStreamedVoiceIsPlayedThroughTheEffectsMixer) {
  DiskAudio disk;
  Open();
  auto voice = world.CreateObject("Speaker").AddComponent<ToneStream>();
  EXPECT_FALSE(StepUntil(world, true, 30, std::chrono::milliseconds(100))) << "nobody speaks yet";
  world.GetAudio().Mixer("Effects").SetFloat("volume", -80);
  // A stream has no Play call here: being on an object and handing out samples is enough to be
  // heard.
  voice->speaking = true;
  EXPECT_FALSE(StepUntil(world, true, 30, std::chrono::milliseconds(100))) << "the effects mixer is down";
  world.GetAudio().Mixer("Effects").SetFloat("volume", 0);
  EXPECT_TRUE(StepUntil(world, true, 600, std::chrono::seconds(20))) << "the voice is heard";
  voice->speaking = false;
  EXPECT_TRUE(StepUntil(world, false, 600, std::chrono::seconds(20))) << "it stops, the output falls silent";
}

TEST_F(WindowTest, NoSoundDeviceIsSilenceAndALogLine) {
  // Replaces the fixture's driver for this test. The window must still open, because missing sound
  // is not a reason to refuse.
  ScopedEnv audio("SDL_AUDIODRIVER", "no-such-driver");
  Open();
  Frame();
  EXPECT_TRUE(test_support::Logged(world).ContainsPart("window: no sound"));
}

TEST(WindowOpen, AZeroSizedWindowOrNoContextIsAClearErrorNotACrash) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  struct Case {
    int w, h;
    const char* gl;
    const char* message;
  };
  const Case cases[] = {{0, 0, "", "a window of 0x0 pixels cannot be opened"},
                        {540, -5, "", "cannot be opened"},
                        {540, 960, "none", "no GL context can be made"}};
  for (const Case& c : cases) {
    // Set anew on each pass and restored at its end, so one case's setting does not leak into the
    // next.
    ScopedEnv gl("VORKAN_GL", c.gl);
    window::WindowOptions options;
    options.width = c.w;
    options.height = c.h;
    std::string error;
    auto win = window::Window::Open(options, &error);
    EXPECT_FALSE(win) << c.w << "x" << c.h;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  ScopedEnv video("SDL_VIDEODRIVER", "no-such-driver");
  std::string error;
  EXPECT_FALSE(window::Window::Open({}, &error));
  EXPECT_NE(error.find("no video"), std::string::npos) << error;
}

class WindowInput : public WindowTest {
 protected:
  void SetUp() override {
    // The fixture's constructor has already chosen the drivers by the time SetUp runs. The frame
    // at the end takes the new widgets through one step before a test looks them up or sends
    // input.
    Open();
    button = Panel({540, 1200}, 300, 120);
    button.AddComponent<engine::Button>()->on_click.AddListener([this] { ++clicks; });
    field = world.CreateObject("Name");
    field.SetPosition({540, 600, 0});
    field.AddComponent<engine::Widget>([](engine::Widget& w) {
      w.width = 700;
      w.height = 100;
    });
    field.AddComponent<engine::InputField>();
    Frame();
  }
  // A press and release of the mouse at canvas point `at`, through SDL.
  void Click(engine::Vec2 at) {
    // The point is converted on each call, so clicks follow a resized window once a frame has
    // updated its box. Press and release are both sent before the next step, so a click that is
    // never held across a frame must count too.
    engine::Vec2 p = Px(at);
    window::events::MouseButton(p.x, p.y, true);
    window::events::MouseButton(p.x, p.y, false);
    Frame(2);
  }
  Obj button, field;
  int clicks = 0;
};

TEST_F(WindowInput, AClickReachesTheWidgetWidgetAtNamesAtEveryWindowShape) {
  // Inside the button, which spans 390 to 690 across and 1140 to 1260 down, but off its centre.
  const engine::Vec2 at{560, 1190};
  ASSERT_TRUE(world.GetInput().WidgetAt(at) == button);
  Click(at);
  EXPECT_EQ(clicks, 1);
  for (auto [w, h] : {std::pair{900, 700}, std::pair{400, 1000}, std::pair{1080, 1920}}) {
    win->Resize(w, h);
    Frame();
    ASSERT_EQ(win->Box().window_width, w);
    Click(at);
    // The count runs on through the loop, from 1 before it to 2, 3 and 4 for the three shapes, so
    // both a lost and a doubled click fail.
    EXPECT_EQ(clicks, 2 + (w == 400 ? 1 : 0) + (w == 1080 ? 2 : 0)) << w << "x" << h;
  }
  // A click on the bar beside the letterboxed canvas reaches nothing.
  win->Resize(1200, 600);
  Frame();
  int before = clicks;
  // At 1200 x 600 the canvas is 337.5 pixels wide, which leaves a bar of about 431 pixels on each
  // side; x = 10 is well inside the left one.
  window::events::MouseButton(10, 300, true);
  window::events::MouseButton(10, 300, false);
  Frame(2);
  EXPECT_EQ(clicks, before);
}

TEST_F(WindowInput, FingersArePointersAndTapButtons) {
  engine::Vec2 p = Px({540, 1200});
  // The first argument tells fingers apart, and the last one puts the finger down with 0 and lifts
  // it with 2. The position is in pixels of the 540 x 960 window given with it.
  window::events::Finger(77, p.x, p.y, 540, 960, 0);
  Frame(2);
  EXPECT_TRUE(world.GetInput().PointerHeld());
  window::events::Finger(77, p.x, p.y, 540, 960, 2);
  Frame(2);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(world.GetInput().PointerHeld());
  // One finger held elsewhere while another taps the button.
  engine::Vec2 elsewhere = Px({200, 1700});
  // This finger goes down outside the button and stays there, so the second finger's tap must be
  // tracked by itself, and lifting it must not release the first.
  window::events::Finger(1, elsewhere.x, elsewhere.y, 540, 960, 0);
  window::events::Finger(2, p.x, p.y, 540, 960, 0);
  window::events::Finger(2, p.x, p.y, 540, 960, 2);
  Frame(2);
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(world.GetInput().PointerHeld()) << "the first finger is still down";
  window::events::Finger(1, elsewhere.x, elsewhere.y, 540, 960, 2);
  Frame(2);
  EXPECT_FALSE(world.GetInput().PointerHeld());
}

TEST_F(WindowInput, TypedTextGoesToTheFocusedFieldAsUtf8) {
  window::events::Text("ignored");  // no field has the focus yet
  Frame(2);
  Click({540, 600});
  ASSERT_TRUE(world.GetInput().Focused() == field);
  window::events::Text("\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85");  // Arabic, as an input method sends it
  window::events::Text("!");
  Frame(2);
  // The exact comparison also shows that the text sent before the focus was dropped and not kept
  // for later.
  EXPECT_EQ(field.Require<engine::InputField>().text, "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85!");
  // Text longer than one SDL event arrives whole, split between letters.
  std::string long_name;
  for (int i = 0; i < 20; ++i) long_name += "\xD8\xB9";
  field.Require<engine::InputField>().SetTextWithoutNotify("");
  // Twenty letters of two bytes make 40 bytes, while an SDL text event holds 32 with its
  // terminator. A plain cut after 31 bytes would split the sixteenth letter.
  window::events::Text(long_name);
  Frame(2);
  EXPECT_EQ(field.Require<engine::InputField>().text, long_name);
  field.Require<engine::InputField>().SetTextWithoutNotify("\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85!");
  window::events::KeyDown(window::events::KeyCodeBackspace(), true);
  window::events::KeyDown(window::events::KeyCodeBackspace(), false);
  window::events::KeyDown(window::events::KeyCodeBackspace(), true);
  window::events::KeyDown(window::events::KeyCodeBackspace(), false);
  Frame(2);
  // Two presses remove the one-byte "!" and then a whole two-byte letter, 9 bytes to 8 to 6;
  // removing single bytes would leave broken UTF-8.
  EXPECT_EQ(field.Require<engine::InputField>().text, "\xD8\xB3\xD9\x84\xD8\xA7");
  // Enter ends the editing with the field's text.
  std::string ended;
  field.Require<engine::InputField>().on_end_edit.AddListener([&](const std::string& t) { ended = t; });
  window::events::KeyDown(window::events::KeyCodeReturn(), true);
  window::events::KeyDown(window::events::KeyCodeReturn(), false);
  Frame(2);
  EXPECT_EQ(ended, "\xD8\xB3\xD9\x84\xD8\xA7");
  // Letters typed into a field do not steer.
  int steering = 5;
  win->SetFrameHook([&](engine::World&, const window::Window::Keys& k) { steering = k.steering; });
  window::events::KeyDown('a', true);
  Frame();
  EXPECT_EQ(steering, 0);
}

TEST_F(WindowInput, EscapeAndTheSteeringKeysReachTheFrameHook) {
  int backs = 0, steering = 0;
  win->SetFrameHook([&](engine::World&, const window::Window::Keys& k) {
    // Presses are added up over the frames, while steering is a state and is simply overwritten.
    backs += k.back_presses;
    steering = k.steering;
  });
  window::events::KeyDown(window::events::KeyCodeEscape(), true);
  window::events::KeyDown(window::events::KeyCodeEscape(), false);
  Frame();
  EXPECT_EQ(backs, 1);
  struct Case {
    int key;
    bool down;
    int steering;
  };
  // The rows build on each other, as keys stay down until their own release. Left gives -1, right
  // held with it cancels to 0, letting go of left leaves 1, and letting go of right gives 0.
  // Reordering the rows changes the expected values.
  const Case cases[] = {{window::events::KeyCodeLeft(), true, -1}, {window::events::KeyCodeRight(), true, 0},
                        {window::events::KeyCodeLeft(), false, 1}, {window::events::KeyCodeRight(), false, 0},
                        {'d', true, 1},                            {'d', false, 0},
                        {'a', true, -1},                           {'a', false, 0}};
  for (const Case& c : cases) {
    window::events::KeyDown(c.key, c.down);
    Frame();
    EXPECT_EQ(steering, c.steering) << c.key << (c.down ? " down" : " up");
  }
}

TEST_F(WindowInput, ClosingTheWindowEndsTheGame) {
  window::events::Quit();
  // The event is acted on inside the next step, and the exception leaves through World::Step, so
  // the code that runs the steps has to catch it.
  EXPECT_THROW(world.Step(kFrame), window::EndOfGame);
}

// A glyph once drawn keeps its place for the rest of the frame: a full atlas
// page is followed by a new one, never cleared under the glyphs already
// given out, and the pages are started afresh only between frames.
TEST_F(WindowTest, AFullGlyphAtlasPageIsFollowedByANewOneAndClearedOnlyBetweenFrames) {
  Open();  // for its GL context
  // Separate from the window's own fonts, so the page and reset counts start from nothing and only
  // this test's glyphs change them.
  window::Fonts fonts([](const std::string&) {});
  fonts.Open(window::FirstExisting(window::LatinFontPaths()), window::FirstExisting(window::ArabicFontPaths()));
  ASSERT_TRUE(fonts.HasLatin());
  const window::Glyph first = fonts.Get(U'A', 40);
  ASSERT_NE(first.texture, 0u);
  // Large Arabic and Latin glyphs in many sizes fill several pages.
  for (int size = 120; size <= 256 && fonts.Pages() <= window::kMostAtlasPages; size += 4)
    for (char32_t cp = 0x0627; cp <= 0x064A; ++cp) fonts.Get(cp, size);
  // The loop can ask for up to 35 sizes of 36 code points, 1260 glyphs, and stops after the size
  // that passes the limit. Going past the limit is required here, as otherwise the reset below
  // would have no cause.
  ASSERT_GT(fonts.Pages(), window::kMostAtlasPages);
  EXPECT_EQ(fonts.Resets(), 0) << "nothing was cleared during the frame";
  const window::Glyph again = fonts.Get(U'A', 40);
  EXPECT_EQ(again.texture, first.texture);
  EXPECT_FLOAT_EQ(again.u0, first.u0);
  EXPECT_FLOAT_EQ(again.v0, first.v0);
  // Starting a frame with too many pages drops them all, so places handed out earlier, such as the
  // one in first, no longer hold and glyphs must be fetched again.
  fonts.BeginFrame();
  EXPECT_EQ(fonts.Resets(), 1);
  EXPECT_EQ(fonts.Pages(), 1);
  EXPECT_NE(fonts.Get(U'A', 40).texture, 0u);
}

}  // namespace
}  // namespace window_test
