// parseOBJ on arbitrary bytes. Besides the sanitizers, every result is checked
// against its contract: what it appends is whole triangles, normals stay in
// step with positions, and a refused text leaves the mesh as it was and says
// why.

#include "obj_utils.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A mesh that already holds one triangle with normals and texture
// coordinates, so that appending after it (and leaving it alone) is tested.
Mesh startingMesh() {
    Mesh m;
    m.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    m.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    m.texcoords = {{0, 0}, {1, 0}, {0, 1}};
    return m;
}

template <typename T>
bool startsWith(const std::vector<T>& list, const std::vector<T>& prefix) {
    if (list.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (!(list[i] == prefix[i])) return false;
    }
    return true;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "parseOBJ broke its contract: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Mesh before = startingMesh();
    Mesh mesh = startingMesh();
    ObjMessages messages;
    const bool loaded = parseOBJ(text, mesh, messages);

    if (!loaded) {
        if (mesh.positions != before.positions || mesh.normals != before.normals ||
            mesh.texcoords != before.texcoords) {
            fail("a refused text changed the mesh");
        }
        if (messages.error.empty()) fail("a refused text came without a reason");
        return 0;
    }
    if (!messages.error.empty()) fail("a taken text came with an error");
    if (!startsWith(mesh.positions, before.positions) || !startsWith(mesh.normals, before.normals) ||
        !startsWith(mesh.texcoords, before.texcoords)) {
        fail("the mesh's earlier triangles were changed");
    }
    const size_t addedPositions = mesh.positions.size() - before.positions.size();
    const size_t addedNormals = mesh.normals.size() - before.normals.size();
    const size_t addedTexcoords = mesh.texcoords.size() - before.texcoords.size();
    if (addedPositions % 9 != 0) fail("positions are not whole triangles");
    if (addedNormals != 0 && addedNormals != addedPositions) fail("normals out of step with positions");
    if (addedTexcoords != 0 && addedTexcoords * 3 != addedPositions) {
        fail("texture coordinates out of step with positions");
    }
    return 0;
}
