/*
 * Reads .glb files through Assimp, flattens each into a plain list of triangle corners with one
 * normal per face, and blends morph targets into copies of that list. LoadModels walks a folder
 * and hands each file to LoadModel; Morphed later works on a loaded Model without changing it.
 * Corner i of the mesh and entry i of each morph target are the same corner, so both lists must
 * grow in step.
 */
#include "platform/window/models.h"

#include <assimp/Importer.hpp>
#include <assimp/mesh.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>

namespace window {

namespace {

using engine::Vec3;

Vec3 ToVec3(const aiVector3D& v) { return {v.x, v.y, v.z}; }

// Takes the corners three at a time as one triangle and gives all three the same normal, which
// makes the shading flat. The direction follows the winding: (0,0,0), (1,0,0), (0,1,0) gives
// (0,0,1).
void SetFaceNormals(MeshData& mesh) {
  for (std::size_t i = 0; i + 2 < mesh.vertices.size(); i += 3) {
    auto at = [&](std::size_t k) {
      const float* p = mesh.vertices[i + k].position;
      return Vec3{p[0], p[1], p[2]};
    };
    const Vec3 n = engine::Cross(at(1) - at(0), at(2) - at(0)).Normalized();
    for (std::size_t k = 0; k < 3; ++k) {
      mesh.vertices[i + k].normal[0] = n.x;
      mesh.vertices[i + k].normal[1] = n.y;
      mesh.vertices[i + k].normal[2] = n.z;
    }
  }
}

}  // namespace

std::optional<Model> LoadModel(const std::filesystem::path& file, std::string* error) {
  // The importer owns the scene it returns, so everything needed is copied into the Model before
  // this function ends.
  Assimp::Importer importer;
  // Triangles only; every corner keeps its own vertex so that faces stay flat.
  const aiScene* scene = importer.ReadFile(file.string(), aiProcess_Triangulate | aiProcess_SortByPType);
  if (!scene || !scene->mRootNode || scene->mNumMeshes == 0) {
    if (error) *error = scene ? "it holds no mesh" : importer.GetErrorString();
    return std::nullopt;
  }
  Model model;
  // The first mesh sets how many targets the model has. A later mesh with fewer is filled up
  // below, and one with more has the surplus ignored.
  const unsigned targets = scene->mMeshes[0]->mNumAnimMeshes;
  model.morph_targets.resize(targets);
  // Every mesh of the file goes into one, so that a model is one draw.
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh* mesh = scene->mMeshes[m];
    // Sorting by primitive type has put points and lines into meshes of their own, which are
    // passed over here.
    if (!(mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) continue;
    aiColor4D material_colour{1, 1, 1, 1};
    if (mesh->mMaterialIndex < scene->mNumMaterials)
      scene->mMaterials[mesh->mMaterialIndex]->Get(AI_MATKEY_BASE_COLOR, material_colour);
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const aiFace& face = mesh->mFaces[f];
      if (face.mNumIndices != 3) continue;
      for (unsigned k = 0; k < 3; ++k) {
        const unsigned i = face.mIndices[k];
        MeshVertex v{};
        v.position[0] = mesh->mVertices[i].x;
        v.position[1] = mesh->mVertices[i].y;
        v.position[2] = mesh->mVertices[i].z;
        if (mesh->HasTextureCoords(0)) {
          v.uv[0] = mesh->mTextureCoords[0][i].x;
          v.uv[1] = mesh->mTextureCoords[0][i].y;
        }
        // Vertex colours replace the material's base colour, they are not multiplied by it. With
        // neither, the corner is white.
        const aiColor4D c = mesh->HasVertexColors(0) ? mesh->mColors[0][i] : material_colour;
        v.color[0] = c.r;
        v.color[1] = c.g;
        v.color[2] = c.b;
        v.color[3] = c.a;
        model.mesh.vertices.push_back(v);
        for (unsigned t = 0; t < targets; ++t) {
          // A mesh without this target repeats its base position, so the blend moves that corner
          // by nothing and the lists stay equally long.
          const bool has = t < mesh->mNumAnimMeshes && mesh->mAnimMeshes[t]->mVertices;
          model.morph_targets[t].push_back(has ? ToVec3(mesh->mAnimMeshes[t]->mVertices[i])
                                               : ToVec3(mesh->mVertices[i]));
        }
      }
    }
  }
  if (model.mesh.vertices.empty()) {
    if (error) *error = "it holds no triangles";
    return std::nullopt;
  }
  SetFaceNormals(model.mesh);
  return model;
}

MeshData Morphed(const Model& model, const std::vector<float>& weights) {
  MeshData out = model.mesh;
  // Surplus weights, or targets with no weight given, are ignored.
  const std::size_t targets = std::min(weights.size(), model.morph_targets.size());
  for (std::size_t t = 0; t < targets; ++t) {
    const float w = std::clamp(weights[t], 0.0f, 1.0f);
    if (w == 0) continue;
    const std::vector<Vec3>& target = model.morph_targets[t];
    for (std::size_t i = 0; i < out.vertices.size() && i < target.size(); ++i) {
      // Offsets are measured from the unblended mesh, not from `out`, so the order of targets does
      // not matter: base 0 with targets 2 and 4 at weights 0.5 and 0.25 gives 0 + 1 + 1 = 2.
      const float* base = model.mesh.vertices[i].position;
      out.vertices[i].position[0] += w * (target[i].x - base[0]);
      out.vertices[i].position[1] += w * (target[i].y - base[1]);
      out.vertices[i].position[2] += w * (target[i].z - base[2]);
    }
  }
  SetFaceNormals(out);
  return out;
}

std::map<std::string, Model> LoadModels(const std::filesystem::path& folder,
                                        const std::function<void(const std::string&)>& log) {
  std::map<std::string, Model> models;
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  // With an error code given, a folder that cannot be opened yields no entries instead of
  // throwing, and the result is an empty map.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().extension() == ".glb") files.push_back(entry.path());
  if (ec) log("models: cannot read " + folder.string() + " (" + ec.message() + ")");
  // Directory order is unspecified; sorting makes loading and its log lines come in the same order
  // each time.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::string error;
    std::optional<Model> model = LoadModel(file, &error);
    if (!model) {
      log("models: " + file.filename().string() + " is left out: " + error);
      continue;
    }
    models.emplace(file.stem().string(), std::move(*model));
  }
  return models;
}

}  // namespace window
