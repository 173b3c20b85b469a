#pragma once
// The GPU form of an icon model, and the vertex list uploaded for it.

#include <glm/vec3.hpp>
#include <vector>

#include "obj_utils.h"

struct Vertex {
    glm::vec3 position;
    glm::vec3 normal;
};
static_assert(sizeof(Vertex) == 24, "Vertex is the buffer format: two packed vec3");

struct MeshGL {
    unsigned int vao = 0;
    unsigned int vbo = 0;
    std::vector<Vertex> vertices;
};

// Interleaved vertex list for a mesh: the file's normals per corner, or one
// flat normal per triangle when the mesh has none. Floats after the last
// whole triangle are ignored.
std::vector<Vertex> buildMeshVertices(const Mesh& mesh);
