#include "obj_utils.h"

#include "file_utils.h"

#include <tiny_obj_loader.h>

#include <cstddef>
#include <exception>
#include <string>
#include <vector>

namespace {

// True when an index names a whole entry of `width` floats in a list of
// `size` floats. The reader leaves -1 for an absent index and lets indices
// past the end through, so both have to be caught before any read.
bool namesEntry(int index, std::size_t width, std::size_t size) {
    return index >= 0 && static_cast<std::size_t>(index) < size / width;
}

std::string cornerProblem(const tinyobj::shape_t& shape, std::size_t corner, const char* what,
                          int index, std::size_t entries) {
    return "shape '" + shape.name + "', face corner " + std::to_string(corner) + ": " + what +
           " index " + std::to_string(index) + " names no entry (the file has " +
           std::to_string(entries) + ")";
}

// Flattens every face corner of the reader's output into `out`. Stops at the
// first corner whose indices name no entry of the file's lists and describes
// it in `problem`.
bool collectCorners(const tinyobj::attrib_t& attrib, const std::vector<tinyobj::shape_t>& shapes,
                    Mesh& out, std::string& problem) {
    const std::vector<tinyobj::real_t>& v = attrib.vertices;
    const std::vector<tinyobj::real_t>& vn = attrib.normals;
    const std::vector<tinyobj::real_t>& vt = attrib.texcoords;
    // Whether a corner carries a normal or texture coordinate is decided by
    // the whole file, so normals stay in step with positions.
    const bool withNormals = !vn.empty();
    const bool withTexcoords = !vt.empty();

    for (const tinyobj::shape_t& shape : shapes) {
        const std::vector<tinyobj::index_t>& corners = shape.mesh.indices;
        for (std::size_t c = 0; c < corners.size(); ++c) {
            const tinyobj::index_t& idx = corners[c];
            if (!namesEntry(idx.vertex_index, 3, v.size())) {
                problem = cornerProblem(shape, c, "position", idx.vertex_index, v.size() / 3);
                return false;
            }
            if (withNormals && !namesEntry(idx.normal_index, 3, vn.size())) {
                problem = cornerProblem(shape, c, "normal", idx.normal_index, vn.size() / 3);
                return false;
            }
            if (withTexcoords && !namesEntry(idx.texcoord_index, 2, vt.size())) {
                problem = cornerProblem(shape, c, "texture coordinate", idx.texcoord_index,
                                        vt.size() / 2);
                return false;
            }

            const std::size_t p = static_cast<std::size_t>(idx.vertex_index);
            out.positions.insert(out.positions.end(), {v[3 * p], v[3 * p + 1], v[3 * p + 2]});
            if (withNormals) {
                const std::size_t n = static_cast<std::size_t>(idx.normal_index);
                out.normals.insert(out.normals.end(), {vn[3 * n], vn[3 * n + 1], vn[3 * n + 2]});
            }
            if (withTexcoords) {
                const std::size_t t = static_cast<std::size_t>(idx.texcoord_index);
                out.texcoords.emplace_back(vt[2 * t], vt[2 * t + 1]);
            }
        }
    }
    return true;
}

// parseOBJ's work, with the caller's messages already cleared.
bool parseText(const std::string& text, Mesh& mesh, ObjMessages& messages) {
    try {
        tinyobj::ObjReaderConfig config;
        config.triangulate = true;
        tinyobj::ObjReader reader;
        // The material text is empty, so every library the model names reads
        // as empty and nothing is looked up beside the file: a mesh carries
        // no materials.
        const bool parsed = reader.ParseFromString(text, std::string(), config);
        messages.warnings = reader.Warning();
        // The reader may leave text in its error even for a model it took.
        if (!parsed) {
            messages.error = reader.Error();
            return false;
        }

        // Built aside so that a rejected text leaves the caller's mesh as it was.
        Mesh added;
        if (!collectCorners(reader.GetAttrib(), reader.GetShapes(), added, messages.error)) return false;

        mesh.positions.reserve(mesh.positions.size() + added.positions.size());
        mesh.normals.reserve(mesh.normals.size() + added.normals.size());
        mesh.texcoords.reserve(mesh.texcoords.size() + added.texcoords.size());
        mesh.positions.insert(mesh.positions.end(), added.positions.begin(), added.positions.end());
        mesh.normals.insert(mesh.normals.end(), added.normals.begin(), added.normals.end());
        mesh.texcoords.insert(mesh.texcoords.end(), added.texcoords.begin(), added.texcoords.end());
        return true;
    } catch (const std::exception& e) {
        // Only allocation can throw here; the reservations above come before
        // any append, so mesh is still untouched.
        messages.error = e.what();
        return false;
    }
}

}  // namespace

bool parseOBJ(const std::string& text, Mesh& mesh, ObjMessages& messages) {
    messages = ObjMessages();
    return parseText(text, mesh, messages);
}

bool loadOBJ(const std::string& path, Mesh& mesh, ObjMessages& messages) {
    messages = ObjMessages();
    std::vector<unsigned char> bytes;
    if (!FileUtils::readFile(path, bytes)) {
        messages.error = "Cannot open file [" + path + "]";
        return false;
    }
    return parseText(std::string(bytes.begin(), bytes.end()), mesh, messages);
}
