#pragma once
// The GPU form of an icon model.

#include <vector>

#include "mesh_vertices.h"

struct MeshGL {
    unsigned int vao = 0;
    unsigned int vbo = 0;
    std::vector<Vertex> vertices;
};
