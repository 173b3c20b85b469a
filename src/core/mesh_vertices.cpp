#include "mesh_vertices.h"

#include <glm/geometric.hpp>

#include <cstddef>

namespace {

glm::vec3 vec3At(const std::vector<float>& list, std::size_t offset) {
    return glm::vec3(list[offset], list[offset + 1], list[offset + 2]);
}

}  // namespace

std::vector<Vertex> buildMeshVertices(const Mesh& mesh) {
    const std::vector<float>& P = mesh.positions;
    const std::vector<float>& N = mesh.normals;
    const std::size_t triangles = P.size() / 9;

    // A mesh keeps its normals in step with its positions. One that breaks
    // that (normals that do not reach the last whole triangle) is shaded as
    // if it had none rather than read past the end of its normals.
    const bool fileNormals = !N.empty() && N.size() >= triangles * 9;

    std::vector<Vertex> vertices;
    vertices.reserve(triangles * 3);
    for (std::size_t i = 0; i < triangles; ++i) {
        const std::size_t o = 9 * i;
        const glm::vec3 p0 = vec3At(P, o), p1 = vec3At(P, o + 3), p2 = vec3At(P, o + 6);
        if (fileNormals) {
            vertices.push_back({p0, vec3At(N, o)});
            vertices.push_back({p1, vec3At(N, o + 3)});
            vertices.push_back({p2, vec3At(N, o + 6)});
        } else {
            // Edge order fixed: corners counter-clockwise from outside give an
            // outward normal.
            const glm::vec3 face = glm::normalize(glm::cross(p1 - p0, p2 - p0));
            vertices.push_back({p0, face});
            vertices.push_back({p1, face});
            vertices.push_back({p2, face});
        }
    }
    return vertices;
}
