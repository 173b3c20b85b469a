// OBJ text and files read into flat triangle lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "obj_utils.h"

namespace {

const char* const kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

// A mesh with content of its own, to see that a failed load leaves it alone.
Mesh sentinelMesh() {
    Mesh m;
    m.positions = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    m.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    m.texcoords = {glm::vec2(0.25f, 0.75f), glm::vec2(1, 0), glm::vec2(0, 1)};
    return m;
}

void expectSameMesh(const Mesh& a, const Mesh& b) {
    EXPECT_EQ(a.positions, b.positions);
    EXPECT_EQ(a.normals, b.normals);
    EXPECT_EQ(a.texcoords, b.texcoords);
}

void expectSilent(const ObjMessages& messages) {
    EXPECT_EQ(messages.warnings, "");
    EXPECT_EQ(messages.error, "");
}

}  // namespace

TEST(ParseOBJ, PositionsOnlyGiveNoNormalsOrTexcoords) {
    Mesh mesh;
    ObjMessages messages;
    ASSERT_TRUE(parseOBJ(std::string(kTriangle) + "f 1 2 3\n", mesh, messages));
    EXPECT_EQ(mesh.positions, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    EXPECT_TRUE(mesh.normals.empty());
    EXPECT_TRUE(mesh.texcoords.empty());
    expectSilent(messages);
}

TEST(ParseOBJ, NormalsAndTexcoordsFollowEachCorner) {
    const std::string text = std::string(kTriangle) +
                             "vn 1 0 0\nvn 0 1 0\nvn 0 0 1\n"
                             "vt 0.1 0.2\nvt 0.3 0.4\n"
                             "f 1/2/3 2/1/1 3/2/2\n";
    Mesh mesh;
    ObjMessages messages;
    ASSERT_TRUE(parseOBJ(text, mesh, messages));
    EXPECT_EQ(mesh.positions, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(mesh.normals, (std::vector<float>{0, 0, 1, 1, 0, 0, 0, 1, 0}));
    ASSERT_EQ(mesh.texcoords.size(), 3u);
    EXPECT_EQ(mesh.texcoords[0], glm::vec2(0.3f, 0.4f));
    EXPECT_EQ(mesh.texcoords[1], glm::vec2(0.1f, 0.2f));
    EXPECT_EQ(mesh.texcoords[2], glm::vec2(0.3f, 0.4f));
}

TEST(ParseOBJ, PolygonsAreSplitIntoTriangles) {
    const struct {
        const char* text;
        size_t triangles;
    } cases[] = {
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n", 2},
        {"v 0 0 0\nv 2 0 0\nv 3 1 0\nv 1 2 0\nv -1 1 0\nf 1 2 3 4 5\n", 3},
    };
    for (const auto& c : cases) {
        Mesh mesh;
        ObjMessages messages;
        ASSERT_TRUE(parseOBJ(c.text, mesh, messages)) << c.text;
        EXPECT_EQ(mesh.positions.size(), c.triangles * 9) << c.text;
        // Every corner is one of the polygon's own points: z stays 0.
        for (size_t i = 2; i < mesh.positions.size(); i += 3) EXPECT_EQ(mesh.positions[i], 0.0f);
    }
}

TEST(ParseOBJ, VerticesWithoutFacesLoadEmpty) {
    Mesh mesh;
    ObjMessages messages;
    ASSERT_TRUE(parseOBJ(std::string(kTriangle) + "vn 0 0 1\nvt 0 0\n", mesh, messages));
    EXPECT_TRUE(mesh.positions.empty());
    EXPECT_TRUE(mesh.normals.empty());
    EXPECT_TRUE(mesh.texcoords.empty());
}

TEST(ParseOBJ, SecondTextIsAppended) {
    Mesh mesh;
    ObjMessages messages;
    ASSERT_TRUE(parseOBJ(std::string(kTriangle) + "f 1 2 3\n", mesh, messages));
    ASSERT_TRUE(parseOBJ("v 5 5 5\nv 6 5 5\nv 5 6 5\nf 1 2 3\n", mesh, messages));
    EXPECT_EQ(mesh.positions,
              (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5, 6, 5, 5, 5, 6, 5}));
}

// A mesh carries no materials: a material the text names but no library
// defines is worth a warning, never a refusal.
TEST(ParseOBJ, UnknownMaterialOnlyWarns) {
    Mesh mesh;
    ObjMessages messages;
    const bool ok =
        parseOBJ("mtllib absent.mtl\nusemtl paint\n" + std::string(kTriangle) + "f 1 2 3\n", mesh, messages);
    EXPECT_TRUE(ok);
    EXPECT_EQ(messages.error, "");
    EXPECT_NE(messages.warnings.find("paint"), std::string::npos) << messages.warnings;
    EXPECT_EQ(mesh.positions.size(), 9u);
}

// The reader lets these through with at most a warning; reading them would
// go outside the text's lists.
TEST(ParseOBJ, CornersNamingNoEntryAreRejected) {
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
        Mesh mesh = sentinelMesh();
        ObjMessages messages;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool ok = parseOBJ(c.text, mesh, messages);
        // The caller decides where the reader's words go.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.what;
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(messages.error, c.problem) << c.what;
        expectSameMesh(mesh, sentinelMesh());
    }
}

// The file form reads the file and parses its text; a file it cannot read is
// refused like a bad text.
TEST(LoadOBJ, UnreadableFilesAreRefusedAndLeaveTheMesh) {
    const std::string missing = std::string(QV_SOURCE_DIR) + "/assets/no such model.obj";
    const struct {
        const char* what;
        std::string path;
        std::string error;  // empty: any reason will do
    } cases[] = {
        {"missing file", missing, "Cannot open file [" + missing + "]"},
        // Opens on Linux and fails when read; does not open on Windows.
        {"folder", std::string(QV_SOURCE_DIR) + "/assets", ""},
    };
    for (const auto& c : cases) {
        Mesh mesh = sentinelMesh();
        ObjMessages messages;
        messages.warnings = "left from an earlier model";
        EXPECT_FALSE(loadOBJ(c.path, mesh, messages)) << c.what;
        EXPECT_EQ(messages.warnings, "") << c.what;
        if (c.error.empty()) {
            EXPECT_NE(messages.error, "") << c.what;
        } else {
            EXPECT_EQ(messages.error, c.error) << c.what;
        }
        expectSameMesh(mesh, sentinelMesh());
    }
}

// The program's own icon models, as start-up will read them.
TEST(ShippedModels, LoadWithFacesInsideTheView) {
    for (const char* name : {"icon_video.obj", "icon_audio.obj", "icon_image.obj", "icon_document.obj",
                             "icon_unknown.obj"}) {
        Mesh mesh;
        ObjMessages messages;
        const bool ok = loadOBJ(std::string(QV_SOURCE_DIR) + "/assets/" + name, mesh, messages);
        EXPECT_EQ(messages.warnings, "") << name;
        EXPECT_EQ(messages.error, "") << name;
        ASSERT_TRUE(ok) << name;
        EXPECT_GE(mesh.positions.size(), 9u) << name;
        EXPECT_TRUE(mesh.normals.empty() || mesh.normals.size() == mesh.positions.size()) << name;
        // Written so that a not-a-number coordinate counts as outside.
        const auto outside = std::count_if(mesh.positions.begin(), mesh.positions.end(),
                                           [](float c) { return !(std::fabs(c) <= 1.5f); });
        EXPECT_EQ(outside, 0) << name;
    }
}
