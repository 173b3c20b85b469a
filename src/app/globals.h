#pragma once
// Application-wide state, touched only by the thread that runs the frame loop.

#include <cstdint>
#include <string>

#include "file_utils.h"
#include "mesh_gl.h"
#include "obj_utils.h"
#include "verifier.h"

extern std::string filePath;
extern std::string outputMessage;
// The line under outputMessage that goes with its verdict (the computed
// digest after a comparison); empty when there is none.
extern std::string outputDetail;
extern FileMetadata fileMeta;
extern FileIcon currentIcon;
// Room for a checksum line with a long path, not only for the longest digest.
extern char expectedHash[4097];
extern bool userOverrodeAlgorithm;
extern int32_t lastResult;
extern unsigned int gIconShader;

extern Mesh clapperMesh, headphonesMesh, pictureMesh, documentMesh, questionMesh;
extern MeshGL clapperGL, headphonesGL, pictureGL, documentGL, questionGL;

// The result line's code before any verification, and after a new selection:
// CryptoError, shown in the colour that means no verdict.
constexpr int32_t kNoVerdict = static_cast<int32_t>(VerificationStatus::CryptoError);

// What the verdict on the result line judged besides the selected file: the
// tab that reached it and that tab's inputs. tab is -1 while the line holds
// no verdict. A new selection replaces the line, so the file is not kept.
struct JudgedInputs {
    int32_t tab = -1;
    std::string inputs;
};
extern JudgedInputs judgedInputs;

// How a selection was made; only a drop speaks of dropping.
enum class SelectedBy { Drop, Browse };

// Makes path the described file: its icon kind and a fresh metadata snapshot.
// Leaves filePath, outputMessage and outputDetail to the caller.
void captureFileMetadata(const std::string& path);

// Makes path the selected file, whether it was dropped or chosen with Browse.
// A verdict on the screen was about the file before, so the result line gives
// way to the selection, in the no-verdict colour.
void selectFile(const std::string& path, SelectedBy way);

// Back to no selection, as before the first frame; the result line and the
// other globals are left alone.
void resetSelection();
