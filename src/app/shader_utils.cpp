#include "shader_utils.h"

#include <glad/gl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "file_utils.h"

namespace {

// Whole file as text, or the empty text (after saying so) when it cannot be
// read. An empty file gives the empty text too; the caller treats both alike.
std::string readSource(const char* path) {
    std::vector<unsigned char> bytes;
    if (!FileUtils::readFile(path, bytes)) {
        std::fprintf(stderr, "Failed to open shader file: %s\n", path);
        return std::string();
    }
    return std::string(bytes.begin(), bytes.end());
}

// Logs are fetched into a fixed buffer: anything past 511 characters is cut.
constexpr GLsizei kLogSize = 512;

void checkShaderCompilation(GLuint shader, const char* kind) {
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_FALSE) {
        char log[kLogSize] = {};
        glGetShaderInfoLog(shader, kLogSize, nullptr, log);
        std::fprintf(stderr, "Shader compilation error (%s): %s\n", kind, log);
    }
}

// False after reporting the linker's log and the name of the program it
// refused.
bool checkProgramLinking(GLuint program) {
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_FALSE) {
        char log[kLogSize] = {};
        glGetProgramInfoLog(program, kLogSize, nullptr, log);
        std::fprintf(stderr, "Shader linking error: %s\n", log);
        std::fprintf(stderr, "Failed to link shader program. Program ID = %u\n", program);
        return false;
    }
    return true;
}

GLuint compileStage(GLenum stage, const std::string& source, const char* kind) {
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
    const std::string vertexSource = readSource(vertexPath);
    const std::string fragmentSource = readSource(fragmentPath);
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

    // Still attached, so GL frees them together with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);

    return checkProgramLinking(program) ? program : 0;
}
