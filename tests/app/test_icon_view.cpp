// The icon view on a real GL context: the upload of a model, start-up with
// the program's own shaders and models, and the icon drawn into the frame
// after the real user interface, read back pixel by pixel.
#include <gtest/gtest.h>

#include <glad/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "gl_test_context.h"
#include "globals.h"
#include "gui.h"
#include "gui_harness.h"
#include "icon_view.h"
#include "main.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr int W = GlTestContext::kWidth;
constexpr int H = GlTestContext::kHeight;
// The icon square in GL window coordinates (origin lower left): the drop
// zone's right end, the zone being (8, 29)-(1192, 229) from the top left with
// ImGui's default style.
constexpr int kSquareSide = 200;
constexpr int kSquareX = W - 8 - kSquareSide, kSquareY = H - 229;

const char* const kModels[] = {"icon_video.obj", "icon_audio.obj", "icon_image.obj", "icon_document.obj",
                               "icon_unknown.obj"};

GlTestContext& gl() {
    static GlTestContext context;
    return context;
}

void resetIconGlobals() {
    gIconShader = 0;
    for (Mesh* m : {&clapperMesh, &headphonesMesh, &pictureMesh, &documentMesh, &questionMesh}) *m = Mesh();
    for (MeshGL* m : {&clapperGL, &headphonesGL, &pictureGL, &documentGL, &questionGL}) *m = MeshGL();
}

// The working folder start-up expects: the program's shaders and models,
// copied from the source tree, without the models named in `leaveOut`.
void layOutProgramFiles(const TempDir& dir, const std::set<std::string>& leaveOut = {}) {
    const fs::path source(QV_SOURCE_DIR);
    fs::create_directories(dir.file("shaders"));
    fs::create_directories(dir.file("assets"));
    for (const char* name : {"icon.vert", "icon.frag"}) {
        fs::copy_file(source / "shaders" / name, dir.file(std::string("shaders/") + name));
    }
    for (const char* name : kModels) {
        if (leaveOut.count(name) == 0) fs::copy_file(source / "assets" / name, dir.file(std::string("assets/") + name));
    }
}

bool inSquare(int x, int y) {
    return x >= kSquareX && x < kSquareX + kSquareSide && y >= kSquareY && y < kSquareY + kSquareSide;
}

using Image = std::vector<unsigned char>;  // RGBA rows, bottom row first

Image readColour() {
    Image pixels(static_cast<size_t>(W) * H * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

struct Difference {
    int inside = 0;   // pixels of the icon square that differ
    int outside = 0;  // pixels elsewhere that differ
    int litInside = 0;  // differing square pixels of the second image that are clearly bright
};

Difference compare(const Image& a, const Image& b) {
    Difference d;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const size_t i = (static_cast<size_t>(y) * W + x) * 4;
            if (std::memcmp(&a[i], &b[i], 3) == 0) continue;
            if (!inSquare(x, y)) {
                ++d.outside;
                continue;
            }
            ++d.inside;
            if (b[i] + b[i + 1] + b[i + 2] >= 3 * 110) ++d.litInside;
        }
    }
    return d;
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

class IconStartUp : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(gl().error(), "");
        ASSERT_FALSE(dir_.path().empty());
        resetIconGlobals();
    }
    void TearDown() override {
        EXPECT_EQ(chdir("/"), 0);
        resetIconGlobals();
    }
    // Runs the start-up block with both standard streams captured.
    bool startUpCaptured(std::string& out, std::string& err) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool ok = iconViewStartUp();
        err = testing::internal::GetCapturedStderr();
        out = testing::internal::GetCapturedStdout();
        return ok;
    }
    TempDir dir_;
};

}  // namespace

TEST(GetMeshGL, EachKindHasItsModel) {
    const struct {
        FileIcon icon;
        const MeshGL* mesh;
    } cases[] = {
        {FileIcon::Unknown, &questionGL},        {FileIcon::Video, &clapperGL},
        {FileIcon::Audio, &headphonesGL},        {FileIcon::Image, &pictureGL},
        {FileIcon::Document, &documentGL},       {static_cast<FileIcon>(5), &questionGL},
        {static_cast<FileIcon>(-1), &questionGL},
    };
    for (const auto& c : cases) EXPECT_EQ(getMeshGL(c.icon), c.mesh) << static_cast<int>(c.icon);
}

TEST_F(IconStartUp, SetupMeshUploadsInterleavedPositionsAndNormals) {
    Mesh mesh;
    // Two triangles and four floats that make no triangle.
    mesh.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 7, 7, 7, 7};
    MeshGL uploaded;
    EXPECT_TRUE(setupMesh(mesh, uploaded));
    ASSERT_NE(uploaded.vao, 0u);
    ASSERT_NE(uploaded.vbo, 0u);
    const std::vector<Vertex> expected = buildMeshVertices(mesh);
    ASSERT_EQ(uploaded.vertices.size(), 6u);
    ASSERT_EQ(expected.size(), 6u);
    EXPECT_EQ(std::memcmp(uploaded.vertices.data(), expected.data(), 6 * sizeof(Vertex)), 0);

    GLint binding = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &binding);
    EXPECT_EQ(binding, 0);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &binding);
    EXPECT_EQ(binding, static_cast<GLint>(uploaded.vbo));

    GLint size = 0, usage = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, &usage);
    EXPECT_EQ(size, 6 * 24);
    EXPECT_EQ(usage, GL_STATIC_DRAW);
    std::vector<Vertex> inBuffer(6);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, 6 * 24, inBuffer.data());
    EXPECT_EQ(std::memcmp(inBuffer.data(), expected.data(), 6 * sizeof(Vertex)), 0);

    glBindVertexArray(uploaded.vao);
    for (GLuint attrib : {0u, 1u}) {
        GLint enabled = 0, components = 0, type = 0, stride = 0, normalized = 1, buffer = 0;
        void* offset = nullptr;
        glGetVertexAttribiv(attrib, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        glGetVertexAttribiv(attrib, GL_VERTEX_ATTRIB_ARRAY_SIZE, &components);
        glGetVertexAttribiv(attrib, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
        glGetVertexAttribiv(attrib, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
        glGetVertexAttribiv(attrib, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
        glGetVertexAttribiv(attrib, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        glGetVertexAttribPointerv(attrib, GL_VERTEX_ATTRIB_ARRAY_POINTER, &offset);
        EXPECT_EQ(enabled, 1) << attrib;
        EXPECT_EQ(components, 3) << attrib;
        EXPECT_EQ(type, GL_FLOAT) << attrib;
        EXPECT_EQ(stride, 24) << attrib;
        EXPECT_EQ(normalized, 0) << attrib;
        EXPECT_EQ(buffer, static_cast<GLint>(uploaded.vbo)) << attrib;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(offset), attrib * 12u) << attrib;
    }
    glBindVertexArray(0);

    // An empty mesh still gets its objects, with nothing in the buffer.
    MeshGL empty;
    EXPECT_TRUE(setupMesh(Mesh(), empty));
    EXPECT_NE(empty.vao, 0u);
    EXPECT_TRUE(empty.vertices.empty());
    glBindBuffer(GL_ARRAY_BUFFER, empty.vbo);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 0);
}

TEST_F(IconStartUp, LoadsTheShaderAndEachModelIntoItsOwnSlot) {
    layOutProgramFiles(dir_);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    std::string out, err;
    const bool ok = startUpCaptured(out, err);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    EXPECT_NE(gIconShader, 0u);

    const struct {
        const char* file;
        const Mesh* mesh;
        const MeshGL* uploaded;
    } slots[] = {
        {"icon_video.obj", &clapperMesh, &clapperGL},     {"icon_audio.obj", &headphonesMesh, &headphonesGL},
        {"icon_image.obj", &pictureMesh, &pictureGL},     {"icon_document.obj", &documentMesh, &documentGL},
        {"icon_unknown.obj", &questionMesh, &questionGL},
    };
    for (const auto& s : slots) {
        Mesh own;
        ObjMessages messages;
        ASSERT_TRUE(loadOBJ(std::string("assets/") + s.file, own, messages)) << s.file;
        EXPECT_FALSE(own.positions.empty()) << s.file;
        EXPECT_EQ(s.mesh->positions, own.positions) << s.file;
        EXPECT_NE(s.uploaded->vao, 0u) << s.file;
        EXPECT_EQ(s.uploaded->vertices.size() * 3, own.positions.size()) << s.file;
    }
}

// A model the reader takes with a warning still loads; the warning reaches
// standard error, named after its file, and nothing else is printed.
TEST_F(IconStartUp, ReaderWarningsGoToStandardError) {
    layOutProgramFiles(dir_);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    std::ofstream(dir_.file("assets/icon_image.obj"), std::ios::app) << "usemtl paint\n";

    std::string out, err;
    const bool ok = startUpCaptured(out, err);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "assets/icon_image.obj: warning: material [ 'paint' ] not found in .mtl\n");
    EXPECT_NE(questionGL.vao, 0u);
}

TEST_F(IconStartUp, MissingModelEndsStartUpBeforeTheNextFileIsOpened) {
    layOutProgramFiles(dir_, {"icon_audio.obj"});
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);

    // Every opening of a file in assets/ shows up here, so a file that was
    // opened can be told from one that was not even though all load fine.
    const Fd watcher(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    ASSERT_GE(watcher.get(), 0);
    ASSERT_GE(inotify_add_watch(watcher.get(), "assets", IN_OPEN), 0);

    std::string out, err;
    const bool ok = startUpCaptured(out, err);

    std::set<std::string> opened;
    alignas(inotify_event) char events[8192];
    for (ssize_t n; (n = read(watcher.get(), events, sizeof events)) > 0;) {
        for (char* p = events; p < events + n;) {
            const inotify_event* e = reinterpret_cast<const inotify_event*>(p);
            if (e->len > 0) opened.insert(e->name);
            p += sizeof(inotify_event) + e->len;
        }
    }

    EXPECT_FALSE(ok);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err,
              "assets/icon_audio.obj: error: Cannot open file [assets/icon_audio.obj]\n"
              "Failed to load icon_audio.obj\n");
    EXPECT_EQ(opened.count("icon_video.obj"), 1u) << "the watch must see the first model";
    for (const char* later : {"icon_image.obj", "icon_document.obj", "icon_unknown.obj"}) {
        EXPECT_EQ(opened.count(later), 0u) << later << " was opened";
    }
    // The shader came first; nothing was uploaded.
    EXPECT_NE(gIconShader, 0u);
    EXPECT_FALSE(clapperMesh.positions.empty());
    EXPECT_EQ(clapperGL.vao, 0u);
    EXPECT_EQ(questionGL.vao, 0u);
}

namespace {

// The program after start-up, with the real user interface drawn by ImGui's
// OpenGL back end, frame by frame as the entry function does it.
class IconFrame : public ApplicationStateTest {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        if (!gl().error().empty()) return;
        layOutProgramFiles(*dir_);
        if (chdir(dir_->path().c_str()) != 0) return;
        resetIconGlobals();
        startedUp_ = iconViewStartUp();
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        ImGui_ImplSDL2_InitForOpenGL(gl().window(), gl().context());
        ImGui_ImplOpenGL3_Init("#version 330 core");
    }
    static void TearDownTestSuite() {
        if (ImGui::GetCurrentContext() != nullptr) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplSDL2_Shutdown();
            ImGui::DestroyContext();
        }
        resetIconGlobals();
        if (chdir("/") != 0) ADD_FAILURE() << "chdir";
        delete dir_;
        dir_ = nullptr;
    }

    void SetUp() override {
        ApplicationStateTest::SetUp();
        ASSERT_EQ(gl().error(), "");
        ASSERT_TRUE(startedUp_);
        ASSERT_NE(gIconShader, 0u);
    }

    // Chooses a freshly written regular file of the given name.
    void select(const std::string& name) {
        const std::string path = dir_->write(name, "content");
        captureFileMetadata(path);
        filePath = path;
    }

    // One frame built and drawn by the program's own frame functions, the
    // drawing by its two halves when the icon block is left out or
    // `beforeIcon` must run between them. The window is W x H.
    Image frame(bool iconBlock, float deltaTime, float& angle, void (*beforeIcon)() = nullptr) {
        buildUserInterface();
        if (iconBlock && beforeIcon == nullptr) {
            drawFrame(W, H, deltaTime, angle);
        } else {
            drawUserInterface(W, H);
            if (beforeIcon != nullptr) beforeIcon();
            if (iconBlock) iconViewFrame(iconSquare(), H, deltaTime, angle);
        }
        return readColour();
    }

    // The UI alone, after it has settled on the current selection.
    Image uiOnly() {
        float unused = 0.0f;
        for (int i = 0; i < 3; ++i) frame(false, 0.0f, unused);
        return frame(false, 0.0f, unused);
    }

    // The icon square of a frame drawn at angle a.
    Image iconAt(float a) { return frame(true, 0.0f, a); }

    static TempDir* dir_;
    static bool startedUp_;
};

TempDir* IconFrame::dir_ = nullptr;
bool IconFrame::startedUp_ = false;

}  // namespace

TEST_F(IconFrame, WithoutSelectionTheFrameIsUntouchedButTheAngleMoves) {
    const Image ui = uiOnly();
    float angle = 10.0f;
    const Image withBlock = frame(true, 0.25f, angle);
    const Difference d = compare(ui, withBlock);
    EXPECT_EQ(d.inside, 0);
    EXPECT_EQ(d.outside, 0);
    EXPECT_FLOAT_EQ(angle, 22.5f);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << "the block made GL calls";
}

TEST_F(IconFrame, SelectedFileIsDrawnLitInsideTheSquareOnly) {
    select("report.pdf");
    const Image ui = uiOnly();
    float angle = 30.0f;
    const Image withIcon = frame(true, 0.1f, angle);
    const Difference d = compare(ui, withIcon);
    EXPECT_GT(d.inside, 2000);
    EXPECT_GT(d.litInside, 200);
    EXPECT_EQ(d.outside, 0);
    EXPECT_FLOAT_EQ(angle, 35.0f);

    // What the block leaves behind for the next frame.
    GLint box[4] = {};
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[1], 0);
    EXPECT_EQ(box[2], W);
    EXPECT_EQ(box[3], H);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], kSquareX);
    EXPECT_EQ(box[1], kSquareY);
    EXPECT_EQ(box[2], kSquareSide);
    EXPECT_EQ(box[3], kSquareSide);
    GLint value = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &value);
    EXPECT_EQ(value, 0);
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_EQ(value, static_cast<GLint>(gIconShader));
}

TEST_F(IconFrame, DepthIsClearedInsideTheSquareOnly) {
    select("clip.mp4");
    const Image ui = uiOnly();
    // A depth buffer full of the nearest value: the icon can only show if its
    // square was cleared, and everywhere else must keep that value.
    float angle = 30.0f;
    const Image withIcon = frame(true, 0.0f, angle, [] {
        glClearDepth(0.0);
        glClear(GL_DEPTH_BUFFER_BIT);
        glClearDepth(1.0);
    });
    EXPECT_GT(compare(ui, withIcon).inside, 2000);

    std::vector<float> depth(static_cast<size_t>(W) * H);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    int wrongOutside = 0, untouchedInside = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const float v = depth[static_cast<size_t>(y) * W + x];
            if (inSquare(x, y)) untouchedInside += v == 0.0f;
            else wrongOutside += v != 0.0f;
        }
    }
    EXPECT_EQ(wrongOutside, 0);
    EXPECT_EQ(untouchedInside, 0);
}

TEST_F(IconFrame, PictureFollowsTheAngle) {
    select("photo.png");
    const Image at0 = iconAt(0.0f);
    const Image at90 = iconAt(90.0f);
    const Image at360 = iconAt(360.0f);
    const Image at720 = iconAt(720.0f);
    EXPECT_GT(compare(at0, at90).inside, 1000);
    // The tilt about X runs at half the angle: one full turn about Y leaves
    // the model upside down, two bring it back (up to rounding at the edges).
    EXPECT_GT(compare(at0, at360).inside, 1000);
    EXPECT_LT(compare(at0, at720).inside, 100);
}

TEST_F(IconFrame, EachKindDrawsItsOwnModel) {
    const char* const names[] = {"clip.mkv", "song.wav", "photo.jpeg", "notes.txt", "data.bin"};
    std::vector<Image> pictures;
    for (const char* name : names) {
        select(name);
        const Image ui = uiOnly();
        pictures.push_back(iconAt(40.0f));
        EXPECT_GT(compare(ui, pictures.back()).litInside, 200) << name;
        EXPECT_EQ(compare(ui, pictures.back()).outside, 0) << name;
    }
    for (size_t i = 0; i < pictures.size(); ++i) {
        for (size_t j = i + 1; j < pictures.size(); ++j) {
            EXPECT_GT(compare(pictures[i], pictures[j]).inside, 500) << names[i] << " vs " << names[j];
        }
    }
}
