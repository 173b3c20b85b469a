#include "shader_utils.h"

#include <glad/gl.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Whole file as text, or the empty text (after saying so) when it cannot be
// opened. An empty file gives the empty text too; the caller treats both alike.
static std::string readFile(const char* path) {
    std::ifstream in(path);
    if (!in.is_open()) {
        std::fprintf(stderr, "Failed to open shader file: %s\n", path);
        return std::string();
    }
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Logs are fetched into a fixed buffer: anything past 511 characters is cut.
constexpr GLsizei kLogSize = 512;

static void checkShaderCompilation(GLuint shader, const char* kind) {
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_FALSE) {
        char log[kLogSize] = {};
        glGetShaderInfoLog(shader, kLogSize, nullptr, log);
        std::fprintf(stderr, "Shader compilation error (%s): %s\n", kind, log);
    }
}

static void checkProgramLinking(GLuint program) {
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_FALSE) {
        char log[kLogSize] = {};
        glGetProgramInfoLog(program, kLogSize, nullptr, log);
        std::fprintf(stderr, "Shader linking error: %s\n", log);
    }
}

static GLuint compileStage(GLenum stage, const std::string& source, const char* kind) {
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    checkShaderCompilation(shader, kind);
    return shader;
}

}  // namespace

unsigned int LoadShaderProgram(const char* vertexPath, const char* fragmentPath) {
    // Both files are read even when the first fails, so one run names every
    // missing file.
    const std::string vertexSource = readFile(vertexPath);
    const std::string fragmentSource = readFile(fragmentPath);
    if (vertexSource.empty() || fragmentSource.empty()) {
        std::fprintf(stderr, "Failed to read shader files\n");
        return 0;
    }

    // A stage that fails to compile does not stop the others: every log
    // reaches standard error in one run.
    const GLuint vertex = compileStage(GL_VERTEX_SHADER, vertexSource, "VERTEX");
    const GLuint fragment = compileStage(GL_FRAGMENT_SHADER, fragmentSource, "FRAGMENT");

    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    checkProgramLinking(program);

    // Still attached, so GL frees them together with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);

    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_FALSE) {
        std::fprintf(stderr, "Failed to link shader program. Program ID = %u\n", program);
        return 0;
    }
    return program;
}
