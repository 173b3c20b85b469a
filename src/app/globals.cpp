#include "globals.h"

// Definition order is construction order; destruction runs the other way.
std::string filePath;
std::string outputMessage;
std::string outputDetail;
FileMetadata fileMeta;
Mesh clapperMesh;
Mesh headphonesMesh;
Mesh pictureMesh;
Mesh documentMesh;
Mesh questionMesh;
MeshGL clapperGL;
MeshGL headphonesGL;
MeshGL pictureGL;
MeshGL documentGL;
MeshGL questionGL;

FileIcon currentIcon = FileIcon::Unknown;
char expectedHash[4097] = {};
bool userOverrodeAlgorithm = false;
int32_t lastResult = kNoVerdict;
unsigned int gIconShader = 0;
JudgedInputs judgedInputs;

void captureFileMetadata(const std::string& path) {
    currentIcon = getFileIconForPath(path);
    fileMeta = readFileMetadata(path);
}

void selectFile(const std::string& path, SelectedBy way) {
    captureFileMetadata(path);
    filePath = path;
    // A path chosen with Browse that is no longer a file says so by the
    // hidden File Information and icon; nothing was dropped.
    const bool dropOfNoFile = way == SelectedBy::Drop && !fileMeta.valid;
    outputMessage = dropOfNoFile ? "Dropped item is not a file!" : "File selected: " + path;
    // Under it, why it is no file to check, or what to do with it next.
    const std::string why = fileMeta.valid ? "" : FileUtils::whyUnreadable(path);
    outputDetail = why.empty() ? "Now paste its expected digest, or name its signature and the signer's key, and verify."
                               : path + ": " + why;
    lastResult = kNoVerdict;
    judgedInputs = JudgedInputs();
}

void resetSelection() {
    fileMeta = FileMetadata();
    fileMeta.valid = false;
    currentIcon = FileIcon::Unknown;
    filePath.clear();
}
