// The vertex list built from a model's flat triangle lists.
#include <gtest/gtest.h>

#include <vector>

#include "mesh_vertices.h"

// The expected normal is (second corner minus first) crossed with (third minus first), then
// normalised. In the third case (0,0,3)×(0,2,0) is (-6,0,0), which normalises to (-1,0,0).
TEST(MeshVertices, FlatNormalFollowsCornerOrder) {
    const struct {
        std::vector<float> positions;
        glm::vec3 normal;
    } cases[] = {
        {{0, 0, 0, 1, 0, 0, 0, 1, 0}, glm::vec3(0, 0, 1)},
        {{0, 0, 0, 0, 1, 0, 1, 0, 0}, glm::vec3(0, 0, -1)},
        // Not unit length before normalising.
        {{0, 0, 0, 0, 0, 3, 0, 2, 0}, glm::vec3(-1, 0, 0)},
    };
    for (const auto& c : cases) {
        Mesh mesh;
        mesh.positions = c.positions;
        const std::vector<Vertex> v = buildMeshVertices(mesh);
        ASSERT_EQ(v.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(v[k].position, glm::vec3(c.positions[3 * k], c.positions[3 * k + 1],
                                               c.positions[3 * k + 2]));
            // The mesh has no normals, so all three corners take the triangle's flat normal.
            EXPECT_EQ(v[k].normal, c.normal) << "corner " << k;
        }
    }
}

TEST(MeshVertices, LeftoverFloatsAreIgnored) {
    // Eighteen floats make two whole triangles. Each r from 0 to 8 adds floats short of a third
    // triangle, so the count stays at six vertices.
    for (size_t r = 0; r < 9; ++r) {
        Mesh mesh;
        for (size_t i = 0; i < 18 + r; ++i) mesh.positions.push_back(static_cast<float>(i % 9 == 4));
        mesh.normals = mesh.positions;  // in step, with the same leftovers
        const std::vector<Vertex> v = buildMeshVertices(mesh);
        EXPECT_EQ(v.size(), 6u) << "leftover " << r;
    }
    EXPECT_TRUE(buildMeshVertices(Mesh()).empty());
}

// Each corner keeps its own normal from the file, such as (0.6,0.8,0), rather than the triangle's
// flat one.
TEST(MeshVertices, FileNormalsStayPerCorner) {
    Mesh mesh;
    mesh.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 2, 2, 3, 2, 2, 2, 3, 2};
    mesh.normals = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.6f, 0.8f, 0, 0, 0.6f, 0.8f, 0.8f, 0, 0.6f};
    const std::vector<Vertex> v = buildMeshVertices(mesh);
    ASSERT_EQ(v.size(), 6u);
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(v[k].position, glm::vec3(mesh.positions[3 * k], mesh.positions[3 * k + 1],
                                           mesh.positions[3 * k + 2]));
        EXPECT_EQ(v[k].normal, glm::vec3(mesh.normals[3 * k], mesh.normals[3 * k + 1],
                                         mesh.normals[3 * k + 2]));
    }
}

// Normals that stop short of the positions break the mesh's invariant; the
// whole mesh is then shaded flat instead of reading past the normals.
TEST(MeshVertices, ShortNormalsFallBackToFlatShading) {
    Mesh mesh;
    // The second triangle repeats the first with its last two corners swapped, so its flat normal
    // points the opposite way.
    mesh.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0};
    mesh.normals = {1, 0, 0, 1, 0, 0, 1, 0, 0};
    const std::vector<Vertex> v = buildMeshVertices(mesh);
    ASSERT_EQ(v.size(), 6u);
    // Even the first three corners, which have normals, ignore the file's (1,0,0) once any normal
    // is missing.
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(v[k].normal, glm::vec3(0, 0, 1));
    for (size_t k = 3; k < 6; ++k) EXPECT_EQ(v[k].normal, glm::vec3(0, 0, -1));
}
