/*
 * Draws the interface in stacking order as coloured triangles, gathered into batches that share
 * one image texture and one glyph texture. Draw walks the sorted widgets and turns images, fields,
 * labels and joysticks into quads; Quad and TurnedQuad append vertices, Bind decides whether the
 * batch can go on, and Flush sends it to GL. There is no depth test, so the order of appending
 * decides what covers what. Panels drawn so far are remembered, so that a label can be set off
 * from the one behind it.
 */
#include "platform/window/ui_renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/widgets.h"
#include "platform/input/joystick.h"
#include "platform/text/shaper.h"
#include "platform/text/utf8.h"
#include "platform/window/gl_program.h"
#include "platform/window/look.h"
#include "platform/window/mat4.h"
#include "platform/window/text_layout.h"

namespace window {

namespace {

// Positions are in canvas pixels and u_proj maps them to the screen. a_local is the point measured
// from the quad's centre and a_shape the half size and corner radius, both untouched by any turn,
// so the rounding works in the quad's own axes.
const char* kVertex = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in float a_mode;
layout(location = 4) in vec2 a_local;
layout(location = 5) in vec3 a_shape;
uniform mat4 u_proj;
out vec2 v_uv;
out vec4 v_color;
out float v_mode;
out vec2 v_local;
out vec3 v_shape;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_mode = a_mode;
  v_local = a_local;
  v_shape = a_shape;
  gl_Position = u_proj * vec4(a_position, 0.0, 1.0);
}
)";

// Modes: 0 a plain colour, 1 a colour times an image, 2 a colour through a
// glyph's coverage. Images and glyphs have a texture unit each, so that a
// batch goes on across labels and pictures in turn. A plain quad with a corner radius (v_shape: half width,
// half height, radius) has its corners rounded, smoothed over one pixel.
const char* kFragment = R"(
in vec2 v_uv;
in vec4 v_color;
in float v_mode;
in vec2 v_local;
in vec3 v_shape;
uniform sampler2D u_texture;
uniform sampler2D u_glyphs;
out vec4 out_color;
void main() {
  if (v_mode < 0.5) {
    out_color = v_color;
    if (v_shape.z > 0.0) {
      vec2 q = abs(v_local) - v_shape.xy + vec2(v_shape.z);
      float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - v_shape.z;
      out_color.a *= clamp(0.5 - d / max(fwidth(d), 1e-4), 0.0, 1.0);
    }
  } else if (v_mode < 1.5) {
    out_color = v_color * texture(u_texture, v_uv);
  } else {
    out_color = vec4(v_color.rgb, v_color.a * texture(u_glyphs, v_uv).r);
  }
}
)";

// The values have to match the thresholds in the fragment shader; a plain colour is 0.
constexpr float kImage = 1, kGlyph = 2;
constexpr int kDiscSize = 64;

// A disc (or a ring) with a soft edge, white, as RGBA.
GLuint MakeDisc(bool ring) {
  // Every byte starts at 255 and only alpha is written below. The colour stays white out to the
  // transparent corners, so linear filtering brings in no dark fringe.
  std::vector<std::uint8_t> px(static_cast<std::size_t>(kDiscSize) * kDiscSize * 4, 255);
  for (int y = 0; y < kDiscSize; ++y)
    for (int x = 0; x < kDiscSize; ++x) {
      // Distances are taken from pixel centres. With a size of 64 the outer radius is 31: alpha is
      // full up to 30 and gone at 31, inside the texture's edge.
      float dx = x + 0.5f - kDiscSize / 2.0f, dy = y + 0.5f - kDiscSize / 2.0f;
      float r = std::sqrt(dx * dx + dy * dy), outer = kDiscSize / 2.0f - 1;
      float a = std::clamp(outer - r, 0.0f, 1.0f);
      // Cuts out the middle: nothing is left inside 26, and the ring is solid from 27 to 30.
      if (ring) a *= std::clamp(r - (outer - 5), 0.0f, 1.0f);
      px[static_cast<std::size_t>((y * kDiscSize + x) * 4 + 3)] = static_cast<std::uint8_t>(a * 255);
    }
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kDiscSize, kDiscSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // The default minifying filter expects mipmaps; none are made, so without this the texture would
  // be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  return id;
}

engine::Color Times(engine::Color a, engine::Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The weights add up to 1, so white gives 1 and black 0. Green counts most, as it does to the eye.
float Lightness(engine::Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

// `text` as drawn on `behind`: itself, unless the two are too alike to read.
engine::Color Readable(engine::Color text, const engine::Color* behind) {
  // With no known panel behind the text there is nothing to compare, and the colour is kept.
  if (!behind) return text;
  float bg = Lightness(*behind);
  if (std::fabs(Lightness(text) - bg) >= look::kLeastTextContrast) return text;
  // Text is switched to white on a dark ground and to near-black on a light one: a ground of
  // lightness 0.3 gets white. Its alpha is kept, so fading text still fades.
  return bg < 0.5f ? engine::Color{1, 1, 1, text.a} : engine::Color{0.08f, 0.08f, 0.1f, text.a};
}

}  // namespace

// Needs a current GL context and must succeed before Draw. The attribute layout is recorded once
// in vao_ and mirrors the fields of Vertex, so a change to either needs the other.
bool UiRenderer::Init(std::string* error) {
  program_ = BuildProgram(kVertex, kFragment, error);
  if (!program_) return false;
  u_proj_ = glGetUniformLocation(program_, "u_proj");
  glUseProgram(program_);
  // Images are read from unit 0 and glyphs from unit 1, as Flush binds them.
  glUniform1i(glGetUniformLocation(program_, "u_texture"), 0);
  glUniform1i(glGetUniformLocation(program_, "u_glyphs"), 1);
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  // The attribute pointers below remember this buffer. Flush later refills the same buffer, so
  // they stay valid from frame to frame.
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, r)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, mode)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, lx)));
  glEnableVertexAttribArray(5);
  glVertexAttribPointer(5, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, hx)));
  glBindVertexArray(0);
  disc_ = MakeDisc(false);
  ring_ = MakeDisc(true);
  return true;
}

// A zero program_ means that Init made nothing to free. Otherwise the GL context must still be
// current.
UiRenderer::~UiRenderer() {
  if (!program_) return;
  glDeleteProgram(program_);
  glDeleteVertexArrays(1, &vao_);
  glDeleteBuffers(1, &vbo_);
  glDeleteTextures(1, &disc_);
  glDeleteTextures(1, &ring_);
}

// Draws the gathered vertices in one call and starts an empty batch. It relies on the program and
// vertex array that Draw has bound.
void UiRenderer::Flush() {
  if (vertices_.empty()) return;
  // Textures are bound here and not when quads are added, so an upload made in between cannot
  // change what the batch is drawn with. Unit 0 comes last and is left active.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, batch_glyphs_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, batch_texture_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
  ++calls_;
  vertices_.clear();
  // Zero means that the next batch has not settled on a texture yet and can take whichever comes
  // first.
  batch_texture_ = batch_glyphs_ = 0;
}

// Claims a texture for the batch about to be extended. Image 5, glyphs 9 and image 5 again share
// one batch; image 6 then forces a flush. It must run before the new vertices are appended, or
// they would be drawn with the old texture.
void UiRenderer::Bind(GLuint texture, float mode) {
  if (!texture) return;
  GLuint& bound = mode == kGlyph ? batch_glyphs_ : batch_texture_;
  if (bound && texture != bound) Flush();
  (mode == kGlyph ? batch_glyphs_ : batch_texture_) = texture;
}

void UiRenderer::Quad(float x0, float y0, float x1, float y1, engine::Color c, GLuint texture, float mode, float u0,
                      float v0, float u1, float v1, float radius) {
  if (c.a <= 0) return;
  // A plain quad ignores any texture passed in, so it never breaks a batch.
  if (mode == 0) texture = 0;
  // Plain quads go with any batch; a textured one needs its texture bound.
  Bind(texture, mode);
  // The half sizes let the shader measure how far a pixel is from the rounded corners; with radius
  // 0 they are not used.
  const float hx = (x1 - x0) / 2, hy = (y1 - y0) / 2;
  Vertex a{x0, y0, u0, v0, c.r, c.g, c.b, c.a, mode, -hx, -hy, hx, hy, radius},
      b{x1, y0, u1, v0, c.r, c.g, c.b, c.a, mode, hx, -hy, hx, hy, radius},
      d{x1, y1, u1, v1, c.r, c.g, c.b, c.a, mode, hx, hy, hx, hy, radius},
      e{x0, y1, u0, v1, c.r, c.g, c.b, c.a, mode, -hx, hy, hx, hy, radius};
  // Two triangles that share the diagonal from a to d, with corners repeated because there is no
  // index buffer.
  vertices_.insert(vertices_.end(), {a, b, d, a, d, e});
}

// Like Quad, but laid along `x_axis`, which must have length 1 for the size to come out right. The
// whole texture is shown.
void UiRenderer::TurnedQuad(engine::Vec2 centre, float hw, float hh, engine::Vec2 x_axis, engine::Color c,
                            GLuint texture, float mode, float radius) {
  if (c.a <= 0) return;
  if (mode == 0) texture = 0;
  Bind(texture, mode);
  // The second axis is the first turned a quarter: (1, 0) gives (0, 1), which points down the
  // canvas, so an unturned quad matches Quad.
  const engine::Vec2 ax = x_axis * hw, ay = engine::Vec2{-x_axis.y, x_axis.x} * hh;
  auto corner = [&](float sx, float sy, float u, float v) {
    engine::Vec2 p = centre + ax * sx + ay * sy;
    return Vertex{p.x, p.y, u, v, c.r, c.g, c.b, c.a, mode, sx * hw, sy * hh, hw, hh, radius};
  };
  Vertex a = corner(-1, -1, 0, 0), b = corner(1, -1, 1, 0), d = corner(1, 1, 1, 1), e = corner(-1, 1, 0, 1);
  vertices_.insert(vertices_.end(), {a, b, d, a, d, e});
}

// Lays the text out, or takes a kept layout, then places one quad per glyph, line by line, with
// the block centred on cy. Font metrics come in window pixels and are divided by scale_ to get
// canvas pixels.
void UiRenderer::Text(const std::string& utf8, float cx, float cy, float w, float h, int font_size,
                      engine::Color color, TextBox box) {
  if (font_size <= 0) return;
  const bool field = box.field;
  Fonts& fonts = *fonts_;
  const float pad = field ? 16 : 4;
  // Glyphs are rendered at the window's pixel size and placed in canvas pixels.
  auto pixels = [&](float share) { return std::max(4, static_cast<int>(std::lround(font_size * share * scale_))); };
  // The layout is worked out once while the text, its box and the window's scale stay.
  const LaidOutText& laid = layouts_.Get(std::tuple{std::string_view(utf8), w, h, font_size, scale_, field}, [&] {
    // Colour, centring and caret are not part of the key, because they are applied after the
    // layout and do not change it.
    const std::u32string text = text::DecodeUtf8(utf8);
    auto advance = [&](char32_t cp, float share) { return fonts.Get(cp, pixels(share)).advance / scale_; };
    return LaidOutText{LayOutText(text, w - 2 * pad, h, static_cast<float>(font_size) * 1.2f, advance), text.empty()};
  });
  const TextLayout& layout = laid.layout;
  // The shrunk size is rounded to whole window pixels and kept at 4 or more: size 20 at share 0.5
  // and scale 1.5 is 15.
  const int px = pixels(layout.scale);
  const float line_h = fonts.LineHeight(px) / scale_;
  const float block = line_h * static_cast<float>(layout.lines.size());
  // A block taller than its box sticks out equally above and below.
  float top = cy - block / 2;
  // An explicit request to centre wins, then the direction of the text, then the field's left
  // alignment. A label without any of these is centred.
  Align align = box.centered         ? Align::Center
                : layout.right_to_left ? Align::Right
                : field                ? Align::Left
                                       : Align::Center;
  float end_x = cx - w / 2 + pad;
  for (const TextLine& line : layout.lines) {
    float x = align == Align::Left ? cx - w / 2 + pad : align == Align::Right ? cx + w / 2 - pad - line.width : cx - line.width / 2;
    // Goes down by the ascender, back up by half the line's extra height, and down by a tenth of
    // the size. At scale 1 with size 20, line height 24 and ascender 18 the baseline lies 18 - 2 +
    // 2 = 18 below the top.
    const float baseline = top + fonts.Ascender(px) / scale_ - (line_h - px / scale_) / 2 + px * 0.1f / scale_;
    for (char32_t cp : line.text) {
      const Glyph& g = fonts.Get(cp, px);
      // A glyph without a bitmap, such as a space, draws nothing but still moves the pen on.
      if (g.width > 0 && g.height > 0) {
        float gx = x + g.left / scale_, gy = baseline - g.top / scale_;
        Quad(gx, gy, gx + g.width / scale_, gy + g.height / scale_, color, g.texture, kGlyph, g.u0, g.v0, g.u1,
             g.v1);
      }
      x += g.advance / scale_;
    }
    // The caret belongs where the next letter appears: at the left end of right-to-left text, at
    // the right end otherwise. After the loop this holds the end of the last line.
    end_x = layout.right_to_left ? cx + w / 2 - pad - line.width : x;
    top += line_h;
  }
  // The caret shows for the first 0.6 of each second, by real time and not game time.
  if (box.caret && std::fmod(real_time_, 1.0) < 0.6) {
    float caret_h = px / scale_;
    // Empty text has no line end to stand at, so the caret goes to the padded edge where typing
    // begins.
    float at = laid.empty ? (align == Align::Right ? cx + w / 2 - pad : cx - w / 2 + pad) : end_x;
    // At least 2 canvas pixels and at least 2 window pixels wide: at scale 0.5 it becomes 4 canvas
    // pixels, so it does not thin out in a small window.
    Quad(at, cy - caret_h / 2, at + std::max(2.0f, 2 / scale_), cy + caret_h / 2, color, 0, 0);
  }
}

// Searches from the panel added last, which lies on top. The pointer leads into panels_ and holds
// only until that list changes, so use it at once.
const engine::Color* UiRenderer::Behind(engine::Vec2 p) const {
  for (auto it = panels_.rbegin(); it != panels_.rend(); ++it)
    if (p.x >= it->x0 && p.x <= it->x1 && p.y >= it->y0 && p.y <= it->y1) return &it->color;
  return nullptr;
}

// Draws a base and a knob from the white disc and ring textures, tinted by alpha. While held, the
// base is where the stick reports it; otherwise it is the widget's centre.
void UiRenderer::Joystick(const input::Joystick& stick, const engine::Widget& widget) {
  const float base_r = stick.handle_range, handle_r = stick.handle_range * 0.45f;
  engine::Vec2 base = stick.Held() ? stick.Base() : widget.Center();
  if (!stick.Held() && dynamic_cast<const input::DynamicJoystick*>(&stick)) {
    // A dynamic stick appears under the thumb; idle it shows where it will be.
    Quad(base.x - base_r, base.y - base_r, base.x + base_r, base.y + base_r, {1, 1, 1, 0.18f}, ring_, kImage);
    return;
  }
  engine::Vec2 d = stick.Direction();
  // The stick's y grows upwards and the canvas's downwards, hence the minus: direction (0, 1) with
  // a range of 100 puts the knob 100 pixels above the base.
  engine::Vec2 handle{base.x + d.x * base_r, base.y - d.y * base_r};
  Quad(base.x - base_r, base.y - base_r, base.x + base_r, base.y + base_r, {1, 1, 1, 0.22f}, disc_, kImage);
  Quad(base.x - base_r, base.y - base_r, base.x + base_r, base.y + base_r, {1, 1, 1, 0.6f}, ring_, kImage);
  Quad(handle.x - handle_r, handle.y - handle_r, handle.x + handle_r, handle.y + handle_r, {1, 1, 1, 0.85f}, disc_,
       kImage);
}

// Draws one frame of widgets and returns the GL draw calls made. Fonts, scale and time are stored
// first because Text reads them as members. `pictures` may be null; images then use their own
// textures or plain colours.
int UiRenderer::Draw(engine::World& world, const Letterbox& box, Viewport canvas, Fonts& fonts,
                     TextureCache& textures, const ModelPictures* pictures) {
  calls_ = 0;
  fonts_ = &fonts;
  // Text divides by the scale, so it is kept above zero even for a collapsed window.
  scale_ = std::max(box.Scale(), 0.01f);
  real_time_ = world.GetTime().real_time;
  glViewport(canvas.x, canvas.y, canvas.width, canvas.height);
  glUseProgram(program_);
  Mat4 proj = Mat4::Ortho(box.canvas_width, box.canvas_height);
  glUniformMatrix4fv(u_proj_, 1, GL_FALSE, proj.m.data());
  glBindVertexArray(vao_);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_DEPTH_TEST);

  // The pointers to widgets are collected afresh for each frame and used only within it.
  widgets_.clear();
  world.ForEachComponent<engine::Widget>(
      [&](engine::Widget& w) { widgets_.push_back({world.StackingOrder(w.Object().Id()), &w}); });
  std::sort(widgets_.begin(), widgets_.end(),
            [](const StackedWidget& a, const StackedWidget& b) { return a.order < b.order; });

  const engine::Obj focused = world.GetInput().Focused();
  // Filled while the widgets are drawn, so a label sees only the panels already painted beneath
  // it.
  panels_.clear();
  for (const StackedWidget& e : widgets_) {
    engine::Obj o = e.widget->Object();
    const engine::World::Pose pose = world.WorldPose(o.Id());
    const float w = e.widget->width * pose.scale.x, h = e.widget->height * pose.scale.y;
    const float cx = pose.position.x, cy = pose.position.y;
    const float x0 = cx - w / 2, y0 = cy - h / 2, x1 = cx + w / 2, y1 = cy + h / 2;
    // A joystick widget is drawn by its own method alone; its images and labels are skipped.
    if (auto stick = o.GetComponent<input::Joystick>()) {
      Joystick(*stick, *e.widget);
      continue;
    }
    // Images turn with their object about the screen's axis (a spinner); text stays upright.
    const engine::Vec3 turned = pose.rotation * engine::Vec3{1, 0, 0};
    // An object turned edge-on has almost no x axis left on the screen. Dividing by that length
    // would blow up, so the image is then drawn unturned.
    const engine::Vec2 x_axis = engine::Vec2{turned.x, turned.y}.Length() > 1e-4f
                                    ? engine::Vec2{turned.x, turned.y} * (1.0f / engine::Vec2{turned.x, turned.y}.Length())
                                    : engine::Vec2{1, 0};
    // The sign test rules out a half turn, where y is also zero but the image stands on its head.
    const bool upright = std::fabs(x_axis.y) < 1e-4f && x_axis.x > 0;
    // Plain panels and buttons have rounded corners; pictures and whole-screen covers keep theirs.
    const float radius =
        w >= box.canvas_width - 1 ? 0 : std::min(look::kCornerRadius, 0.25f * std::min(std::fabs(w), std::fabs(h)));
    // An image with a texture keeps square corners. Only a turned image takes the slower path
    // through TurnedQuad.
    auto image_quad = [&](engine::Color c, GLuint tex) {
      const float r = tex ? 0 : radius;
      if (upright) Quad(x0, y0, x1, y1, c, tex, tex ? kImage : 0, 0, 0, 1, 1, r);
      else TurnedQuad({cx, cy}, w / 2, h / 2, x_axis, c, tex, tex ? kImage : 0, r);
    };
    // A model's picture keeps the shape of its square cell, centred in the image.
    auto picture_quad = [&](engine::Color c, const ModelPictures::Picture& p) {
      // In an image of 200 by 120 the picture fills a square of 120, so the model is not
      // stretched.
      const float half = std::min(w, h) / 2;
      Quad(cx - half, cy - half, cx + half, cy + half, c, p.texture, kImage, p.u0, p.v0, p.u1, p.v1);
    };
    float tint = 1;
    auto button = o.GetComponent<engine::Button>();
    const bool pressed = button && button->IsPressed();
    if (pressed) tint = look::kPressedTint;
    if (auto image = o.GetComponent<engine::Image>(); image && image->IsRunning()) {
      engine::Color c = image->color;
      GLuint tex = 0;
      if (image->sprite) {
        c = Times(c, image->sprite->color);
        tex = textures.Get(image->sprite->texture);
      }
      // A pressed button changes its colour but not its alpha, so it does not become see-through.
      c = {c.r * tint, c.g * tint, c.b * tint, c.a};
      const ModelPictures::Picture picture =
          image->sprite && !image->sprite->model.empty() && pictures ? pictures->Find(image->sprite->model)
                                                                     : ModelPictures::Picture{};
      // A small sprite drawn from its cell in the pictures' atlas.
      const ModelPictures::Picture cell = tex && pictures && upright ? pictures->FindSprite(image->sprite->texture.get())
                                                                     : ModelPictures::Picture{};
      // A clear can replace the quad only if nothing would show through or around it: no texture,
      // full alpha, no turn, and every edge at or beyond the canvas.
      const bool whole_canvas =
          x0 <= 0 && y0 <= 0 && x1 >= box.canvas_width && y1 >= box.canvas_height && upright && !tex && c.a >= 1;
      const float fill = std::clamp(image->fill_amount, 0.0f, 1.0f);
      // The texture is cropped along with the bar, not squeezed: at fill 0.25 a width of 200 draws
      // 50 pixels with u from 0 to 0.25. A fill of 0 draws nothing.
      if (fill < 1 && upright) {
        // A filled bar: only its left share is drawn.
        if (fill > 0) Quad(x0, y0, x0 + (x1 - x0) * fill, y1, c, tex, tex ? kImage : 0, 0, 0, fill, 1, tex ? 0 : radius);
      } else if (whole_canvas) {
        // An opaque panel over the whole canvas is a clear: no fragment to shade or blend.
        Flush();
        // The queued quads have been flushed first, since they lie underneath and would otherwise
        // be painted over the clear. The scissor box holds the clear to the canvas, as glClear
        // ignores the viewport.
        glEnable(GL_SCISSOR_TEST);
        glScissor(canvas.x, canvas.y, canvas.width, canvas.height);
        glClearColor(c.r, c.g, c.b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        panels_.push_back({x0, y0, x1, y1, c});
      } else if (picture.texture) {
        picture_quad(c, picture);
      } else if (cell.texture) {
        // Sampling the shared atlas instead of the sprite's own texture lets neighbouring images
        // stay in one batch.
        Quad(x0, y0, x1, y1, c, cell.texture, kImage, cell.u0, cell.v0, cell.u1, cell.v1);
      } else if (button && !tex && upright && c.a >= 0.5f) {
        // A plain button stands on a darker edge; held down, its face sinks onto it.
        const float edge = look::kButtonEdge;
        const engine::Color under{c.r * look::kButtonEdgeShade, c.g * look::kButtonEdgeShade,
                                  c.b * look::kButtonEdgeShade, c.a};
        // Only the band the face leaves uncovered is drawn (a full quad would double the fill).
        const float band = std::min(y1 - y0, 2 * radius + edge);
        // With radius 10, edge 4 and height 50 the band is 24 high, from 20 above the bottom of
        // the button to 4 below it. That is enough to fill the gaps left by the face's rounded
        // lower corners. The radius is capped at half the band so the shape stays valid.
        Quad(x0, y1 + edge - band, x1, y1 + edge, under, 0, 0, 0, 0, 1, 1, std::min(radius, band / 2));
        // A pressed face drops by half the edge, so with an edge of 4 a strip of 2 stays visible
        // below it.
        const float sink = pressed ? edge / 2 : 0;
        Quad(x0, y0 + sink, x1, y1 + sink, c, 0, 0, 0, 0, 1, 1, radius);
        panels_.push_back({x0, y0, x1, y1, c});
      } else {
        image_quad(c, tex);
        // Only a plain panel at least half opaque counts as a ground for text. The colours inside
        // a texture are not known here, and a fainter panel lets too much through.
        if (!tex && c.a >= 0.5f && upright) panels_.push_back({x0, y0, x1, y1, c});
      }
    }
    if (auto raw = o.GetComponent<engine::RawImage>(); raw && raw->IsRunning()) {
      // Texture 0 makes this a plain rectangle in the image's colour.
      GLuint tex = textures.Get(raw->texture);
      engine::Color c{raw->color.r * tint, raw->color.g * tint, raw->color.b * tint, raw->color.a};
      image_quad(c, tex);
    }
    if (auto field = o.GetComponent<engine::InputField>(); field && field->IsRunning()) {
      // A field holds what was typed, in logical order: it is shaped to be shown.
      std::string shown;
      if (field->content_type == engine::ContentType::Password) {
        // Counts code points and not bytes, so a letter stored as two bytes gives one bullet.
        std::size_t n = text::DecodeUtf8(field->text).size();
        for (std::size_t i = 0; i < n; ++i) shown += "\xE2\x80\xA2";  // a bullet per letter
      } else {
        // Shaping is kept by text, so an unchanged field is not shaped again for each frame.
        shown = shaped_.Get(field->text, [&] { return text::Shape(field->text, true, false); });
      }
      // The text is sized from the field's height, 21 for a height of 50, and does not go below
      // 12.
      int size = std::max(12, static_cast<int>(h * 0.42f));
      // The placeholder gives way as soon as the field has the focus, even while it is empty, so
      // that the caret stands alone.
      if (shown.empty() && o != focused && !field->placeholder.empty())
        Text(field->placeholder, cx, cy, w, h, size, look::kPlaceholder, {.field = true});
      else
        Text(shown, cx, cy, w, h, size, {0.1f, 0.1f, 0.12f, 1}, {.field = true, .caret = o == focused});
    }
    // Comes after the widget's own image, so a label on a button is compared with that button's
    // colour.
    if (auto label = o.GetComponent<engine::Label>(); label && label->IsRunning() && !label->text.empty())
      Text(label->text, cx, cy, w, h, label->font_size, Readable(label->color, Behind({cx, cy})),
           {.centered = label->align == engine::TextAlign::Centered});
  }
  // Sends the last batch, which no later texture change would push out. The caches are swept only
  // after this, when no layout from them is in use any more.
  Flush();
  layouts_.Sweep();
  shaped_.Sweep();
  // Blending and the vertex array are released so that they do not carry over into later drawing;
  // the program stays current.
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  return calls_;
}

}  // namespace window
