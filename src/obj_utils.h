#pragma once
// Wavefront OBJ models read into flat triangle lists.

#include <glm/vec2.hpp>
#include <string>
#include <vector>

// Three corners per triangle, nothing shared by index.
// normals is empty or exactly as long as positions.
struct Mesh {
    std::vector<float> positions;     // x, y, z per corner
    std::vector<float> normals;       // x, y, z per corner, or empty
    std::vector<glm::vec2> texcoords; // u, v per corner, or empty
};

// Appends the triangles of the OBJ file at path to mesh. On failure prints
// the reader's complaint on standard output, leaves mesh unchanged and
// returns false.
bool loadOBJ(const std::string& path, Mesh& mesh);
