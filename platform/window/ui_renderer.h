#pragma once
// The interface pass: every shown widget in stacking order (the order in
// which a tap finds them, bottom first), on the reference canvas scaled into
// the window: images and panels, buttons (darker while pressed), input
// fields with their text (passwords masked) and a caret while focused,
// labels, and the run's joysticks as a base with a handle.

#include <epoxy/gl.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/engine/widgets.h"
#include "platform/engine/world.h"
#include "platform/input/joystick.h"
#include "platform/window/canvas.h"
#include "platform/window/fonts.h"
#include "platform/window/frame_cache.h"
#include "platform/window/model_pictures.h"
#include "platform/window/scene_renderer.h"
#include "platform/window/text_layout.h"
#include "platform/window/texture_cache.h"

namespace window {

class UiRenderer {
 public:
  bool Init(std::string* error);
  ~UiRenderer();

  // Draws the world's widgets on the canvas of `box`; returns the draw calls.
  // Images showing a model's picture take it from `pictures` (prepared already).
  int Draw(engine::World& world, const Letterbox& box, Viewport canvas, Fonts& fonts, TextureCache& textures,
           const ModelPictures* pictures = nullptr);

 private:
  struct Vertex {
    float x, y, u, v, r, g, b, a, mode;
    float lx = 0, ly = 0;                // from the quad's centre, canvas pixels
    float hx = 0, hy = 0, radius = 0;    // half size and corner radius (0: square)
  };
  void Quad(float x0, float y0, float x1, float y1, engine::Color c, GLuint texture, float mode, float u0 = 0,
            float v0 = 0, float u1 = 1, float v1 = 1, float radius = 0);
  // A quad turned by the unit vector `x_axis` (its own x direction on the canvas).
  void TurnedQuad(engine::Vec2 centre, float half_w, float half_h, engine::Vec2 x_axis, engine::Color c,
                  GLuint texture, float mode, float radius = 0);
  void Flush();
  // Binds `texture` of a quad of `mode` for the batch, flushing first when another is bound in its place.
  void Bind(GLuint texture, float mode);
  // How a text sits in its box: in a field (left, padded, maybe with the caret) or a label.
  struct TextBox {
    bool field = false;
    bool caret = false;
    bool centered = false;  // centred even when it reads right to left
  };
  void Text(const std::string& utf8, float cx, float cy, float w, float h, int font_size, engine::Color color,
            TextBox box);
  void Joystick(const input::Joystick& stick, const engine::Widget& widget);
  // The colour of the panel drawn last under the canvas point, if an opaque enough one is.
  const engine::Color* Behind(engine::Vec2 point) const;

  struct Panel {
    float x0, y0, x1, y1;
    engine::Color color;
  };
  std::vector<Panel> panels_;  // this frame's plain panels, in drawing order
  struct StackedWidget {
    std::pair<std::uint64_t, std::uint64_t> order;
    engine::Widget* widget;
  };
  std::vector<StackedWidget> widgets_;  // this frame's widgets, bottom first

  // Texts laid out by the frames that draw them, by text, box (width,
  // height), font size, window scale and whether it sits in a field.
  struct LaidOutText {
    TextLayout layout;
    bool empty;  // nothing to show (the caret then sits at the box's edge)
  };
  FrameCache<std::tuple<std::string, float, float, int, float, bool>, LaidOutText> layouts_;
  // Typed texts shaped for showing, by what was typed.
  FrameCache<std::string, std::string> shaped_;

  GLuint program_ = 0, vao_ = 0, vbo_ = 0, disc_ = 0, ring_ = 0;
  GLint u_proj_ = -1;
  std::vector<Vertex> vertices_;
  GLuint batch_texture_ = 0, batch_glyphs_ = 0;  // the batch's image (unit 0) and glyph page (unit 1)
  int calls_ = 0;
  // Set for the frame being drawn.
  Fonts* fonts_ = nullptr;
  float scale_ = 1;
  double real_time_ = 0;
};

}  // namespace window
