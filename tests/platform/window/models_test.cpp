// The game's models as the window reads them through Assimp: every file of
// assets/models loads, flat-shaded, standing on its origin at a real size;
// the rider's body morphs into its female form by blend shape 1; a file that
// is no model is refused with a reason.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "platform/window/models.h"
#include "tests/support/temp_folder.h"

namespace {

using engine::Vec3;

struct Bounds {
  Vec3 low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
};

Bounds BoundsOf(const window::MeshData& mesh) {
  Bounds b;
  for (const window::MeshVertex& v : mesh.vertices) {
    b.low = {std::min(b.low.x, v.position[0]), std::min(b.low.y, v.position[1]), std::min(b.low.z, v.position[2])};
    b.high = {std::max(b.high.x, v.position[0]), std::max(b.high.y, v.position[1]), std::max(b.high.z, v.position[2])};
  }
  return b;
}

const std::map<std::string, window::Model>& Models() {
  static const auto models = window::LoadModels(MODELS_DIR, [](const std::string& line) { ADD_FAILURE() << line; });
  return models;
}

TEST(Models, EveryFileLoadsFlatShadedInColour) {
  ASSERT_GE(Models().size(), 40u);
  for (const auto& [name, model] : Models()) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(model.mesh.vertices.empty());
    ASSERT_EQ(model.mesh.vertices.size() % 3, 0u);
    bool coloured = false;
    for (std::size_t i = 0; i < model.mesh.vertices.size(); i += 3) {
      const auto& a = model.mesh.vertices[i];
      for (std::size_t k = 1; k < 3; ++k)
        for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(model.mesh.vertices[i + k].normal[c], a.normal[c]);
      coloured = coloured || a.color[0] < 1 || a.color[1] < 1 || a.color[2] < 1;
    }
    // The rider's skin and cloth parts are plain white for their textures; everything else has its palette's colours.
    if (name != "body" && name != "head") {
      EXPECT_TRUE(coloured);
    }
  }
}

// Sizes in metres: each boat fits a lane 2.5 m wide and floats at y = 0; the
// rider stands about 1.3 m tall on the origin; a boat is centred across.
TEST(Models, BoatsFitTheLaneAndTheRiderFitsTheBoat) {
  for (int i = 0; i <= 10; ++i) {
    const std::string name = "boat_" + std::to_string(i);
    ASSERT_TRUE(Models().count(name)) << name;
    Bounds b = BoundsOf(Models().at(name).mesh);
    EXPECT_LT(b.high.x - b.low.x, 2.0f) << name;
    EXPECT_GT(b.high.z - b.low.z, 2.0f) << name << " is a boat's length";
    EXPECT_LT(b.high.z - b.low.z, 3.5f) << name;
    EXPECT_LT(b.low.y, 0.0f) << name << " sits in the water";
    EXPECT_NEAR(b.low.x + b.high.x, 0, 0.2f) << name << " is centred across";
  }
  Bounds rider = BoundsOf(Models().at("head").mesh);
  EXPECT_NEAR(rider.high.y, 1.3f, 0.1f);
  Bounds body = BoundsOf(Models().at("body").mesh);
  EXPECT_NEAR(body.low.y, 0, 1e-3f);
  EXPECT_LT(body.high.x - body.low.x, 0.9f) << "the rider fits between the boat's rims";
}

TEST(Models, TheBodyBecomesFemaleByBlendShapeOne) {
  const window::Model& body = Models().at("body");
  ASSERT_EQ(body.morph_targets.size(), 2u);
  const window::MeshData male = window::Morphed(body, {0, 0});
  const window::MeshData female = window::Morphed(body, {0, 1});
  ASSERT_EQ(male.vertices.size(), female.vertices.size());
  double moved = 0;
  for (std::size_t i = 0; i < male.vertices.size(); ++i)
    for (int c = 0; c < 3; ++c) moved += std::fabs(male.vertices[i].position[c] - female.vertices[i].position[c]);
  EXPECT_GT(moved / male.vertices.size(), 0.005) << "the female form differs visibly";
  // Unblended, the mesh is the file's own.
  for (std::size_t i = 0; i < male.vertices.size(); ++i)
    EXPECT_FLOAT_EQ(male.vertices[i].position[1], body.mesh.vertices[i].position[1]);
}

TEST(Models, AFileThatIsNoModelIsRefusedWithAReason) {
  test_support::TempFolder folder;
  const auto file = folder.path() / "broken.glb";
  std::ofstream(file) << "glTF but not really";
  std::string error;
  EXPECT_FALSE(window::LoadModel(file, &error));
  EXPECT_FALSE(error.empty());
  std::vector<std::string> lines;
  EXPECT_TRUE(window::LoadModels(folder.path(), [&](const std::string& l) { lines.push_back(l); }).empty());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("broken.glb"), std::string::npos);
}

}  // namespace
