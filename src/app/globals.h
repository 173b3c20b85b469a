#pragma once
// Application-wide state, touched only by the thread that runs the frame loop.

#include <cstdint>
#include <string>

#include "file_utils.h"
#include "mesh_gl.h"
#include "obj_utils.h"

extern std::string filePath;
extern std::string outputMessage;
extern FileMetadata fileMeta;
extern FileIcon currentIcon;
extern char expectedHash[129];
extern bool userOverrodeAlgorithm;
extern int32_t lastResult;
extern unsigned int gIconShader;

extern Mesh clapperMesh, headphonesMesh, pictureMesh, documentMesh, questionMesh;
extern MeshGL clapperGL, headphonesGL, pictureGL, documentGL, questionGL;

// The result line's code before any verification, and after a new selection:
// CryptoError, shown in the colour that means no verdict.
constexpr int32_t kNoVerdict = 4;

// Makes path the described file: its icon kind and a fresh metadata snapshot.
// Leaves filePath and outputMessage to the caller.
void captureFileMetadata(const std::string& path);

// Makes path the selected file, whether it was dropped or chosen with Browse.
// A verdict on the screen was about the file before, so the result line gives
// way to the selection, in the no-verdict colour.
void selectFile(const std::string& path);
