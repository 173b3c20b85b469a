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

// Makes path the described file: its icon kind and a fresh metadata snapshot.
// Leaves filePath and outputMessage to the caller.
void captureFileMetadata(const std::string& path);
