#pragma once
// The vertex list that is uploaded for an icon model: built from the mesh on
// the CPU, so that it can be tested without a GL context.

#include <glm/vec3.hpp>
#include <vector>

#include "obj_utils.h"

struct Vertex {
    glm::vec3 position;
    glm::vec3 normal;
};
static_assert(sizeof(Vertex) == 24, "Vertex is the buffer format: two packed vec3");

// Interleaved vertex list for a mesh: the file's normals per corner, or one
// flat normal per triangle when the mesh has none. Floats after the last
// whole triangle are ignored.
std::vector<Vertex> buildMeshVertices(const Mesh& mesh);
