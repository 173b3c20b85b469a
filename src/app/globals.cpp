#include "globals.h"

// Definition order is construction order; destruction runs the other way.
std::string filePath;
std::string outputMessage;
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
char expectedHash[129] = {};
bool userOverrodeAlgorithm = false;
int32_t lastResult = kNoVerdict;
unsigned int gIconShader = 0;

void captureFileMetadata(const std::string& path) {
    currentIcon = getFileIconForPath(path);
    fileMeta = readFileMetadata(path);
}

void selectFile(const std::string& path) {
    captureFileMetadata(path);
    filePath = path;
    outputMessage = fileMeta.valid ? "File selected: " + path : "Dropped item is not a file!";
    lastResult = kNoVerdict;
}
