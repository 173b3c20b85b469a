#include "icon_view.h"

#include <glad/gl.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

#include <cstddef>
#include <cstdio>
#include <string>

#include "globals.h"
#include "shader_utils.h"

namespace {

constexpr int kSquare = 200;  // side of the icon square, window units
constexpr int kMargin = 20;   // from the right and the bottom edge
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
    switch (icon) {
        case FileIcon::Video: return &clapperGL;
        case FileIcon::Audio: return &headphonesGL;
        case FileIcon::Image: return &pictureGL;
        case FileIcon::Document: return &documentGL;
        default: return &questionGL;  // Unknown and any value outside the kinds
    }
}

bool iconViewStartUp() {
    // A missing or broken shader only leaves the icon undrawable; the program
    // still starts.
    gIconShader = LoadShaderProgram("shaders/icon.vert", "shaders/icon.frag");

    struct Model {
        const char* path;
        Mesh* mesh;
        MeshGL* meshGL;
        const char* failure;
    };
    const Model models[] = {
        {"assets/icon_video.obj", &clapperMesh, &clapperGL, "Failed to load icon_video.obj"},
        {"assets/icon_audio.obj", &headphonesMesh, &headphonesGL, "Failed to load icon_audio.obj"},
        {"assets/icon_image.obj", &pictureMesh, &pictureGL, "Failed to load icon_image.obj"},
        {"assets/icon_document.obj", &documentMesh, &documentGL, "Failed to load icon_document.obj"},
        {"assets/icon_unknown.obj", &questionMesh, &questionGL, "Failed to load icon_unknown.obj"},
    };

    // The first model that fails ends start-up; the later files are not opened.
    for (const Model& m : models) {
        ObjMessages messages;
        const bool loaded = loadOBJ(m.path, *m.mesh, messages);
        printReaderLines(m.path, "warning", messages.warnings);
        printReaderLines(m.path, "error", messages.error);
        if (!loaded) {
            std::fprintf(stderr, "%s\n", m.failure);
            std::fflush(stderr);
            return false;
        }
    }
    for (const Model& m : models) setupMesh(*m.mesh, *m.meshGL);
    return true;
}

void iconViewFrame(int width, int height, float deltaTime, float& angle) {
    if (fileMeta.valid) {
        glEnable(GL_DEPTH_TEST);

        const int x = width - kSquare - kMargin;
        glViewport(x, kMargin, kSquare, kSquare);
        glScissor(x, kMargin, kSquare, kSquare);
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
        glViewport(0, 0, width, height);
    }
    // Advanced every frame, so the icon is already turned when a file is chosen.
    angle += kDegreesPerSecond * deltaTime;
}
