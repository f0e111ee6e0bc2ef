#pragma once
// The game's models: glTF 2.0 binary files (.glb) read through Assimp into
// flat-shaded meshes with their vertex colours and morph targets. A model is
// named by its file name without the extension ("boat_3" for boat_3.glb).

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/meshes.h"

namespace window {

struct Model {
  MeshData mesh;
  // The corner positions of each morph target (as many as the mesh has corners).
  std::vector<std::vector<engine::Vec3>> morph_targets;
};

// The model in `file`; empty with the reason in `error` when it cannot be read.
std::optional<Model> LoadModel(const std::filesystem::path& file, std::string* error);

// `model` with morph target i moved in by weights[i] (0 to 1): corners and
// face normals moved along.
MeshData Morphed(const Model& model, const std::vector<float>& weights);

// Every model of `folder` by name; a file that cannot be read is reported
// through `log` and left out.
std::map<std::string, Model> LoadModels(const std::filesystem::path& folder,
                                        const std::function<void(const std::string&)>& log);

}  // namespace window
