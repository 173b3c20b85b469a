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

// What the reader had to say about one model, for the caller to show.
struct ObjMessages {
    std::string warnings;  // zero or more lines; a model with warnings only is taken
    std::string error;     // why the model was refused; empty when it was taken
};

// Appends the triangles of OBJ text to mesh. A refused text leaves mesh
// unchanged and returns false; messages holds the reason either way. Material
// libraries are not read: a mesh carries no materials.
bool parseOBJ(const std::string& text, Mesh& mesh, ObjMessages& messages);

// Reads the OBJ file at path and parses its text as parseOBJ does; a file that
// cannot be read is refused the same way.
bool loadOBJ(const std::string& path, Mesh& mesh, ObjMessages& messages);
