// The icon's shader program built from two files on a real GL context, and
// every failure as it reaches standard error.
#include <gtest/gtest.h>

#include <glad/gl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "gl_test_context.h"
#include "shader_utils.h"
#include "temp_dir.h"

namespace {

// Relative paths: SetUp makes the temporary directory the working directory, so the loader and
// writeSources both resolve these inside it.
const char* const kVert = "shaders/icon.vert";
const char* const kFrag = "shaders/icon.frag";

// Puts attributes at locations 0 and 1 and writes a vec3 vNormal, which kGoodFragment reads as the
// same type, so the pair links.
const std::string kGoodVertex =
    "#version 330 core\n"
    "layout(location = 0) in vec3 aPos;\n"
    "layout(location = 1) in vec3 aNormal;\n"
    "uniform mat4 uMVP;\n"
    "out vec3 vNormal;\n"
    "void main() { vNormal = aNormal; gl_Position = uMVP * vec4(aPos, 1.0); }\n";
const std::string kGoodFragment =
    "#version 330 core\n"
    "in vec3 vNormal;\n"
    "out vec4 fragColor;\n"
    "void main() { fragColor = vec4(abs(vNormal), 1.0); }\n";
// Each bad stage names an undeclared identifier, so its compilation fails while the other stage of
// the case can still compile.
const std::string kBadVertex =
    "#version 330 core\n"
    "void main() { gl_Position = vec4(undeclaredInVertex, 1.0); }\n";
const std::string kBadFragment =
    "#version 330 core\n"
    "out vec4 fragColor;\n"
    "void main() { fragColor = undeclaredInFragment; }\n";
// Compiles, but takes as vec4 what the good vertex shader writes as vec3.
const std::string kUnmatchedFragment =
    "#version 330 core\n"
    "in vec4 vNormal;\n"
    "out vec4 fragColor;\n"
    "void main() { fragColor = vNormal; }\n";

// A vertex shader whose compilation log runs far past 511 characters.
std::string longLogVertex() {
    // Forty statements, each naming a different undeclared identifier, give the compiler at least
    // forty errors to report, which pushes the log past 511 characters.
    std::string s = "#version 330 core\nvoid main() {\n";
    for (int i = 0; i < 40; ++i) s += "  float f" + std::to_string(i) + " = missingName" + std::to_string(i) + ";\n";
    return s + "  gl_Position = vec4(0.0);\n}\n";
}

// Compiles the source again in a shader of its own to get the driver's whole log, the reference
// the expected output is built from; the length counts the terminating null, and at least one byte
// is allocated so an empty log still yields a valid empty string.
std::string fullShaderLog(GLenum stage, const std::string& source) {
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    glDeleteShader(shader);
    // Converting through c_str() drops the terminating null the GL call wrote, along with anything
    // after it.
    return log.c_str();
}

// Reads the log of the program the loader itself left behind, found by the id it printed; the
// program is not deleted here.
std::string fullProgramLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
    return log.c_str();
}

// The expected lines keep only the first 511 characters of each log, so a longer log must appear
// cut at that point.
std::string cut511(const std::string& log) { return log.substr(0, 511); }

// The exact line expected for one failed stage, where kind is "VERTEX" or "FRAGMENT".
std::string compileLine(const char* kind, GLenum stage, const std::string& source) {
    return std::string("Shader compilation error (") + kind + "): " + cut511(fullShaderLog(stage, source)) + "\n";
}

// The two lines of a failed link, for the program named in the output.
std::string linkLines(const std::string& output) {
    // The id is taken from the last occurrence of this text, and stoul stops at the newline after
    // the digits.
    const std::string key = "Failed to link shader program. Program ID = ";
    const size_t at = output.rfind(key);
    // A text that can never equal the output, so the comparison fails and shows what was printed.
    if (at == std::string::npos) return "<no program id in output>";
    const GLuint program = static_cast<GLuint>(std::stoul(output.substr(at + key.size())));
    return "Shader linking error: " + cut511(fullProgramLog(program)) + "\n" + key + std::to_string(program) +
           "\n";
}

// One GL context serves the whole suite, while each test gets a fresh temporary directory as its
// working directory.
class ShaderProgram : public testing::Test {
protected:
    static void SetUpTestSuite() { gl_ = new GlTestContext(); }
    static void TearDownTestSuite() {
        delete gl_;
        gl_ = nullptr;
    }

    void SetUp() override {
        // A non-empty error means no usable context exists, so the test stops before any GL call.
        ASSERT_EQ(gl_->error(), "");
        ASSERT_FALSE(dir_.path().empty());
        std::filesystem::create_directory(dir_.file("shaders"));
        // TearDown moves to "/" afterwards, so the working directory is out of the temporary
        // directory before dir_ is destroyed with the fixture.
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir("/"), 0); }

    // nullptr leaves the file absent.
    void writeSources(const std::string* vertex, const std::string* fragment) {
        if (vertex != nullptr) dir_.write(kVert, *vertex);
        if (fragment != nullptr) dir_.write(kFrag, *fragment);
    }

    unsigned int load(std::string& err) {
        // Only what LoadShaderProgram writes to standard error between these two calls ends up in
        // err.
        testing::internal::CaptureStderr();
        const unsigned int program = LoadShaderProgram(kVert, kFrag);
        err = testing::internal::GetCapturedStderr();
        return program;
    }

    static GlTestContext* gl_;
    TempDir dir_;
};

GlTestContext* ShaderProgram::gl_ = nullptr;

TEST_F(ShaderProgram, UnreadableSourcesAreReported) {
    const std::string empty;
    const struct {
        const char* what;
        const std::string* vertex;
        const std::string* fragment;
        std::string expected;
    } cases[] = {
        {"both missing", nullptr, nullptr,
         "Failed to open shader file: shaders/icon.vert\nFailed to open shader file: shaders/icon.frag\n"
         "Failed to read shader files\n"},
        {"fragment missing", &kGoodVertex, nullptr,
         "Failed to open shader file: shaders/icon.frag\nFailed to read shader files\n"},
        {"vertex missing", nullptr, &kGoodFragment,
         "Failed to open shader file: shaders/icon.vert\nFailed to read shader files\n"},
        {"vertex empty", &empty, &kGoodFragment, "Failed to read shader files\n"},
        {"fragment empty", &kGoodVertex, &empty, "Failed to read shader files\n"},
    };
    // Both files are removed first because the cases share one directory, and a file left by an
    // earlier case would otherwise turn a missing source into a present one.
    for (const auto& c : cases) {
        std::filesystem::remove(kVert);
        std::filesystem::remove(kFrag);
        writeSources(c.vertex, c.fragment);
        std::string err;
        EXPECT_EQ(load(err), 0u) << c.what;
        EXPECT_EQ(err, c.expected) << c.what;
    }
}

TEST_F(ShaderProgram, BuildFailuresReportEveryStageThenTheLink) {
    const std::string longLog = longLogVertex();
    ASSERT_GT(fullShaderLog(GL_VERTEX_SHADER, longLog).size(), 511u) << "the case must exercise the cut";
    const struct {
        const char* what;
        const std::string* vertex;
        const std::string* fragment;
        std::string compileLines;
    } cases[] = {
        {"vertex does not compile", &kBadVertex, &kGoodFragment,
         compileLine("VERTEX", GL_VERTEX_SHADER, kBadVertex)},
        {"fragment does not compile", &kGoodVertex, &kBadFragment,
         compileLine("FRAGMENT", GL_FRAGMENT_SHADER, kBadFragment)},
        {"neither compiles", &kBadVertex, &kBadFragment,
         compileLine("VERTEX", GL_VERTEX_SHADER, kBadVertex) +
             compileLine("FRAGMENT", GL_FRAGMENT_SHADER, kBadFragment)},
        {"log longer than the buffer", &longLog, &kGoodFragment,
         compileLine("VERTEX", GL_VERTEX_SHADER, longLog)},
        {"stages do not match at the link", &kGoodVertex, &kUnmatchedFragment, ""},
    };
    // Each case writes both files, so no removal is needed; the expected output is every failed
    // compile line in stage order, then the two link lines, showing that the loader tries the link
    // even after a stage failed.
    for (const auto& c : cases) {
        writeSources(c.vertex, c.fragment);
        std::string err;
        EXPECT_EQ(load(err), 0u) << c.what;
        EXPECT_EQ(err, c.compileLines + linkLines(err)) << c.what;
        EXPECT_NE(err.find("Shader linking error: "), std::string::npos) << c.what;
    }
}

// Success means nothing at all on standard error, a non-zero program, and a link status the driver
// itself confirms.
TEST_F(ShaderProgram, ValidPairLinksSilently) {
    writeSources(&kGoodVertex, &kGoodFragment);
    std::string err;
    const unsigned int program = load(err);
    EXPECT_EQ(err, "");
    ASSERT_NE(program, 0u);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
}

// The program's own shaders against what the icon view feeds them.
TEST_F(ShaderProgram, ShippedShadersKeepTheIconContract) {
    // Copies the shipped sources under the same relative names, so the loader reads them exactly
    // as it would read the test's own files.
    for (const char* name : {kVert, kFrag}) {
        std::ifstream in(std::string(QV_SOURCE_DIR) + "/" + name);
        ASSERT_TRUE(in.is_open()) << name;
        std::ostringstream text;
        text << in.rdbuf();
        dir_.write(name, text.str());
    }
    std::string err;
    const unsigned int program = load(err);
    EXPECT_EQ(err, "");
    ASSERT_NE(program, 0u);

    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
    bool atLocation[2] = {false, false};
    // Every active attribute must be a vec3 at location 0 or 1, and both locations must be taken;
    // the ASSERT also keeps the index into atLocation in range.
    for (GLint i = 0; i < count; ++i) {
        char name[64] = {};
        GLint size = 0;
        GLenum type = 0;
        // A name longer than 63 characters would be cut here, so its location lookup would give -1
        // and fail the ASSERT below.
        glGetActiveAttrib(program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
        const GLint location = glGetAttribLocation(program, name);
        ASSERT_TRUE(location == 0 || location == 1) << name << " at " << location;
        EXPECT_EQ(type, static_cast<GLenum>(GL_FLOAT_VEC3)) << name;
        atLocation[location] = true;
    }
    EXPECT_TRUE(atLocation[0] && atLocation[1]);

    const struct {
        const char* name;
        GLenum type;
    } uniforms[] = {{"uMVP", GL_FLOAT_MAT4}, {"uModel", GL_FLOAT_MAT4}, {"uLightDir", GL_FLOAT_VEC3},
                    {"uColor", GL_FLOAT_VEC3}};
    for (const auto& u : uniforms) {
        // GL gives GL_INVALID_INDEX for a uniform that is not active, so a uniform declared but
        // never used counts as missing too.
        GLuint index = GL_INVALID_INDEX;
        glGetUniformIndices(program, 1, &u.name, &index);
        ASSERT_NE(index, GL_INVALID_INDEX) << u.name;
        GLint type = 0;
        glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_TYPE, &type);
        EXPECT_EQ(static_cast<GLenum>(type), u.type) << u.name;
    }
}

}  // namespace
