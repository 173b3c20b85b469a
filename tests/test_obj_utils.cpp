// OBJ files read into flat triangle lists, and the vertex list built from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mesh_gl.h"
#include "obj_utils.h"
#include "temp_dir.h"

namespace {

// Three positions and no face line. Each test adds the faces it needs, so position indices 1 to 3
// are the only ones that name an entry.
const char* const kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

// A mesh with content of its own, to see that a failed load leaves it alone.
Mesh sentinelMesh() {
    // Values no test file here produces, so after a failed load expectSameMesh shows that nothing
    // in the mesh was touched.
    Mesh m;
    m.positions = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    m.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    m.texcoords = {glm::vec2(0.25f, 0.75f), glm::vec2(1, 0), glm::vec2(0, 1)};
    return m;
}

// All three lists are compared element for element, with their lengths.
void expectSameMesh(const Mesh& a, const Mesh& b) {
    EXPECT_EQ(a.positions, b.positions);
    EXPECT_EQ(a.normals, b.normals);
    EXPECT_EQ(a.texcoords, b.texcoords);
}

}  // namespace

// With no vn or vt lines, those lists stay empty instead of being filled per corner.
TEST(LoadOBJ, PositionsOnlyGiveNoNormalsOrTexcoords) {
    TempDir dir;
    Mesh mesh;
    ASSERT_TRUE(loadOBJ(dir.write("t.obj", std::string(kTriangle) + "f 1 2 3\n"), mesh));
    EXPECT_EQ(mesh.positions, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    EXPECT_TRUE(mesh.normals.empty());
    EXPECT_TRUE(mesh.texcoords.empty());
}

// A corner reads position/texcoord/normal. So 1/2/3 takes position 1, texcoord 2 (0.3, 0.4) and
// normal 3 (0, 0, 1), and the normal indices 3, 1, 2 give the order expected in mesh.normals.
TEST(LoadOBJ, NormalsAndTexcoordsFollowEachCorner) {
    TempDir dir;
    const std::string text = std::string(kTriangle) +
                             "vn 1 0 0\nvn 0 1 0\nvn 0 0 1\n"
                             "vt 0.1 0.2\nvt 0.3 0.4\n"
                             "f 1/2/3 2/1/1 3/2/2\n";
    Mesh mesh;
    ASSERT_TRUE(loadOBJ(dir.write("n.obj", text), mesh));
    EXPECT_EQ(mesh.positions, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(mesh.normals, (std::vector<float>{0, 0, 1, 1, 0, 0, 0, 1, 0}));
    ASSERT_EQ(mesh.texcoords.size(), 3u);
    EXPECT_EQ(mesh.texcoords[0], glm::vec2(0.3f, 0.4f));
    EXPECT_EQ(mesh.texcoords[1], glm::vec2(0.1f, 0.2f));
    EXPECT_EQ(mesh.texcoords[2], glm::vec2(0.3f, 0.4f));
}

// An n-sided face becomes n − 2 triangles of 9 floats each, so the quad gives 18 floats and the
// pentagon 27.
TEST(LoadOBJ, PolygonsAreSplitIntoTriangles) {
    const struct {
        const char* text;
        size_t triangles;
    } cases[] = {
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n", 2},
        {"v 0 0 0\nv 2 0 0\nv 3 1 0\nv 1 2 0\nv -1 1 0\nf 1 2 3 4 5\n", 3},
    };
    for (const auto& c : cases) {
        TempDir dir;
        Mesh mesh;
        ASSERT_TRUE(loadOBJ(dir.write("p.obj", c.text), mesh)) << c.text;
        EXPECT_EQ(mesh.positions.size(), c.triangles * 9) << c.text;
        // Every corner is one of the polygon's own points: z stays 0.
        for (size_t i = 2; i < mesh.positions.size(); i += 3) EXPECT_EQ(mesh.positions[i], 0.0f);
    }
}

// Only faces add to the mesh. Vertex, normal and texcoord lines alone leave it empty, and the load
// still succeeds.
TEST(LoadOBJ, VerticesWithoutFacesLoadEmpty) {
    TempDir dir;
    Mesh mesh;
    ASSERT_TRUE(loadOBJ(dir.write("v.obj", std::string(kTriangle) + "vn 0 0 1\nvt 0 0\n"), mesh));
    EXPECT_TRUE(mesh.positions.empty());
    EXPECT_TRUE(mesh.normals.empty());
    EXPECT_TRUE(mesh.texcoords.empty());
}

// loadOBJ appends instead of clearing. The second file's index 1 names its own first vertex (5, 5,
// 5), not the first file's.
TEST(LoadOBJ, SecondFileIsAppended) {
    TempDir dir;
    Mesh mesh;
    ASSERT_TRUE(loadOBJ(dir.write("a.obj", std::string(kTriangle) + "f 1 2 3\n"), mesh));
    ASSERT_TRUE(loadOBJ(dir.write("b.obj", "v 5 5 5\nv 6 5 5\nv 5 6 5\nf 1 2 3\n"), mesh));
    EXPECT_EQ(mesh.positions,
              (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5, 6, 5, 5, 5, 6, 5}));
}

// An mtllib that cannot be opened neither fails the load nor prints anything on stdout.
TEST(LoadOBJ, MissingMaterialFileOnlyWarns) {
    TempDir dir;
    Mesh mesh;
    testing::internal::CaptureStdout();
    const bool ok = loadOBJ(
        dir.write("m.obj", "mtllib absent.mtl\nusemtl paint\n" + std::string(kTriangle) + "f 1 2 3\n"),
        mesh);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(mesh.positions.size(), 9u);
}

// The report is the path line, WARN: with the reader's empty warning, ERR: with its error and a
// blank line. The sentinel's lists stay exactly as they were.
TEST(LoadOBJ, MissingFileReportsOnStdoutAndLeavesMesh) {
    TempDir dir;
    const std::string path = dir.file("absent.obj");
    Mesh mesh = sentinelMesh();
    testing::internal::CaptureStdout();
    const bool ok = loadOBJ(path, mesh);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(ok);
    // The reader's own error text follows ERR: verbatim.
    EXPECT_EQ(out, "Failed to load OBJ: " + path + "\nWARN: \nERR: Cannot open file [" + path + "]\n\n");
    expectSameMesh(mesh, sentinelMesh());
}

// The reader lets these through with at most a warning; reading them would
// go outside the file's lists.
TEST(LoadOBJ, CornersNamingNoEntryAreRejected) {
    // Indices in the problem texts are zero-based and corners count from 0. So 'f 1 2 4' reports
    // index 3 at corner 2, '-4' against 3 positions resolves to -1, and a missing normal or
    // texcoord index shows as -1.
    const struct {
        const char* what;
        std::string text;
        const char* problem;
    } cases[] = {
        {"position past the end", std::string(kTriangle) + "f 1 2 4\n",
         "shape '', face corner 2: position index 3 names no entry (the file has 3)"},
        {"relative position before the start", std::string(kTriangle) + "f -4 1 2\n",
         "shape '', face corner 0: position index -1 names no entry (the file has 3)"},
        {"no normal index in a file with normals", std::string(kTriangle) + "vn 0 0 1\nf 1//1 2//1 3\n",
         "shape '', face corner 2: normal index -1 names no entry (the file has 1)"},
        {"normal past the end", std::string(kTriangle) + "vn 0 0 1\nf 1//1 2//2 3//1\n",
         "shape '', face corner 1: normal index 1 names no entry (the file has 1)"},
        {"no texcoord index in a file with texcoords", std::string(kTriangle) + "vt 0 0\nf 1 2 3\n",
         "shape '', face corner 0: texture coordinate index -1 names no entry (the file has 1)"},
        {"texcoord past the end", std::string(kTriangle) + "vt 0 0\nf 1/1 2/1 3/7\n",
         "shape '', face corner 2: texture coordinate index 6 names no entry (the file has 1)"},
        // A good first shape must not reach the mesh either.
        {"bad corner in a later shape",
         std::string(kTriangle) + "o good\nf 1 2 3\no bad\nf 3 2 9\n",
         "shape 'bad', face corner 2: position index 8 names no entry (the file has 3)"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.write("bad.obj", c.text);
        Mesh mesh = sentinelMesh();
        testing::internal::CaptureStdout();
        const bool ok = loadOBJ(path, mesh);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(ok) << c.what;
        // Only the start and the end are pinned. The WARN text in between is whatever the reader
        // gives for that file.
        const std::string head = "Failed to load OBJ: " + path + "\nWARN: ";
        const std::string tail = std::string("\nERR: ") + c.problem + "\n";
        EXPECT_EQ(out.substr(0, head.size()), head) << c.what;
        EXPECT_TRUE(out.size() >= tail.size() && out.compare(out.size() - tail.size(), tail.size(), tail) == 0)
            << c.what << ", expected to end in:" << tail << "got:\n" << out;
        expectSameMesh(mesh, sentinelMesh());
    }
}

// The flat normal is (p1 − p0) × (p2 − p0), normalised. For the third case, (0, 0, 3) × (0, 2, 0)
// = (−6, 0, 0), which becomes (−1, 0, 0). Swapping the later corners, as the second case does,
// flips the sign.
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
            EXPECT_EQ(v[k].normal, c.normal) << "corner " << k;
        }
    }
}

TEST(MeshVertices, LeftoverFloatsAreIgnored) {
    // 18 + r floats for r from 0 to 8: only whole triangles of 9 floats become vertices, so each r
    // gives 6.
    for (size_t r = 0; r < 9; ++r) {
        Mesh mesh;
        for (size_t i = 0; i < 18 + r; ++i) mesh.positions.push_back(static_cast<float>(i % 9 == 4));
        mesh.normals = mesh.positions;  // in step, with the same leftovers
        const std::vector<Vertex> v = buildMeshVertices(mesh);
        EXPECT_EQ(v.size(), 6u) << "leftover " << r;
    }
    EXPECT_TRUE(buildMeshVertices(Mesh()).empty());
}

// Normals exactly as long as the positions are used as given, one per corner, even when a
// triangle's three corners differ.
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
    mesh.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0};
    // Nine normal floats against 18 position floats. The first triangle's corner order gives (0,
    // 0, 1), the second has its later corners swapped and gives (0, 0, −1), and the given (1, 0,
    // 0) appears nowhere.
    mesh.normals = {1, 0, 0, 1, 0, 0, 1, 0, 0};
    const std::vector<Vertex> v = buildMeshVertices(mesh);
    ASSERT_EQ(v.size(), 6u);
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(v[k].normal, glm::vec3(0, 0, 1));
    for (size_t k = 3; k < 6; ++k) EXPECT_EQ(v[k].normal, glm::vec3(0, 0, -1));
}

// The program's own icon models, as start-up will read them.
TEST(ShippedModels, LoadWithFacesInsideTheView) {
    for (const char* name : {"icon_video.obj", "icon_audio.obj", "icon_image.obj", "icon_document.obj",
                             "icon_unknown.obj"}) {
        Mesh mesh;
        testing::internal::CaptureStdout();
        // The files are read from the source tree through QV_SOURCE_DIR.
        const bool ok = loadOBJ(std::string(QV_SOURCE_DIR) + "/assets/" + name, mesh);
        // Empty stdout means the load printed no failure report, as a clean load of the test files
        // above does.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << name;
        ASSERT_TRUE(ok) << name;
        // At least one whole triangle of 9 floats.
        EXPECT_GE(mesh.positions.size(), 9u) << name;
        // Normals, when present, must match the positions in length, so buildMeshVertices uses
        // them instead of falling back to flat shading.
        EXPECT_TRUE(mesh.normals.empty() || mesh.normals.size() == mesh.positions.size()) << name;
        // Written so that a not-a-number coordinate counts as outside.
        const auto outside = std::count_if(mesh.positions.begin(), mesh.positions.end(),
                                           [](float c) { return !(std::fabs(c) <= 1.5f); });
        EXPECT_EQ(outside, 0) << name;
    }
}
