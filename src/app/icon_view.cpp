#include "icon_view.h"

#include <glad/gl.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

#include <cstddef>
#include <cstdio>
#include <iterator>
#include <string>

#include "globals.h"
#include "shader_utils.h"

namespace {

constexpr float kDegreesPerSecond = 50.0f;

// Each line of the reader's text on a line of its own, after the model's path,
// so that a warning reads the same whatever model it came from.
void printReaderLines(const char* path, const char* kind, const std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) {
            std::fprintf(stderr, "%s: %s: %.*s\n", path, kind, static_cast<int>(end - start), &text[start]);
        }
        start = end + 1;
    }
}

// Each kind of file beside its model: which file it is read from and where
// it is kept before and after upload. Start-up loads the rows in this order.
struct IconModel {
    FileIcon kind;
    const char* file;  // under assets/
    Mesh* mesh;
    MeshGL* meshGL;
};
constexpr IconModel kIconModels[] = {
    {FileIcon::Video, "icon_video.obj", &clapperMesh, &clapperGL},
    {FileIcon::Audio, "icon_audio.obj", &headphonesMesh, &headphonesGL},
    {FileIcon::Image, "icon_image.obj", &pictureMesh, &pictureGL},
    {FileIcon::Document, "icon_document.obj", &documentMesh, &documentGL},
    {FileIcon::Unknown, "icon_unknown.obj", &questionMesh, &questionGL},
};
// The question mark also stands for any value that names no kind.
constexpr const IconModel& kUnknownModel = kIconModels[std::size(kIconModels) - 1];
static_assert(kUnknownModel.kind == FileIcon::Unknown, "the last row is the fallback");

}  // namespace

bool setupMesh(const Mesh& mesh, MeshGL& meshGL) {
    meshGL.vertices = buildMeshVertices(mesh);

    glGenVertexArrays(1, &meshGL.vao);
    glBindVertexArray(meshGL.vao);
    glGenBuffers(1, &meshGL.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, meshGL.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(meshGL.vertices.size() * sizeof(Vertex)),
                 meshGL.vertices.data(), GL_STATIC_DRAW);

    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(1);

    glBindVertexArray(0);
    return true;
}

MeshGL* getMeshGL(FileIcon icon) {
    for (const IconModel& m : kIconModels) {
        if (m.kind == icon) return m.meshGL;
    }
    return kUnknownModel.meshGL;
}

bool iconViewStartUp() {
    // A missing or broken shader only leaves the icon undrawable; the program
    // still starts.
    gIconShader = LoadShaderProgram("shaders/icon.vert", "shaders/icon.frag");

    // The first model that fails ends start-up; the later files are not opened.
    for (const IconModel& m : kIconModels) {
        const std::string path = std::string("assets/") + m.file;
        ObjMessages messages;
        const bool loaded = loadOBJ(path, *m.mesh, messages);
        printReaderLines(path.c_str(), "warning", messages.warnings);
        printReaderLines(path.c_str(), "error", messages.error);
        if (!loaded) {
            std::fprintf(stderr, "Failed to load %s\n", m.file);
            std::fflush(stderr);
            return false;
        }
    }
    for (const IconModel& m : kIconModels) setupMesh(*m.mesh, *m.meshGL);
    return true;
}

void iconViewFrame(const IconSquare& square, int height, float deltaTime, float& angle) {
    if (fileMeta.valid && square.side > 0) {
        glEnable(GL_DEPTH_TEST);

        // GL counts rows from the bottom; a square scrolled partly out of the
        // window is cut by the window's edge.
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        const int x = static_cast<int>(square.x);
        const int side = static_cast<int>(square.side);
        const int y = height - static_cast<int>(square.y) - side;
        glViewport(x, y, side, side);
        glScissor(x, y, side, side);
        // Depth only: the icon lies over the UI with no background of its own.
        glEnable(GL_SCISSOR_TEST);
        glClear(GL_DEPTH_BUFFER_BIT);

        glm::mat4 model = glm::rotate(glm::mat4(1.0f), glm::radians(angle), glm::vec3(0.0f, 1.0f, 0.0f));
        model = glm::rotate(model, glm::radians(angle * 0.5f), glm::vec3(1.0f, 0.0f, 0.0f));
        const glm::mat4 view =
            glm::lookAt(glm::vec3(0.0f, 0.0f, 4.5f), glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
        const glm::mat4 projection = glm::perspective(glm::radians(45.0f), 1.0f, 0.1f, 100.0f);

        glUseProgram(gIconShader);
        const glm::mat4 mvp = (projection * view) * model;
        glUniformMatrix4fv(glGetUniformLocation(gIconShader, "uMVP"), 1, GL_FALSE, glm::value_ptr(mvp));
        glUniformMatrix4fv(glGetUniformLocation(gIconShader, "uModel"), 1, GL_FALSE, glm::value_ptr(model));
        glUniform3f(glGetUniformLocation(gIconShader, "uLightDir"), 0.5f, 1.0f, 0.3f);
        glUniform3f(glGetUniformLocation(gIconShader, "uColor"), 0.8f, 0.8f, 0.85f);

        const MeshGL* mesh = getMeshGL(currentIcon);
        if (mesh->vao != 0 && !mesh->vertices.empty()) {
            glBindVertexArray(mesh->vao);
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(mesh->vertices.size()));
            glBindVertexArray(0);
        }

        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
    // Advanced every frame, so the icon is already turned when a file is chosen.
    angle += kDegreesPerSecond * deltaTime;
}
