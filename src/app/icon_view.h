#pragma once
// The rotating, lit model of the selected file's kind in the window's lower
// right corner.

#include "file_utils.h"
#include "mesh_gl.h"

// Uploads a mesh into a new vertex array and buffer. Needs a current context.
bool setupMesh(const Mesh& mesh, MeshGL& meshGL);

// The uploaded model for an icon kind; any value outside 1..4 is Unknown.
MeshGL* getMeshGL(FileIcon icon);

// Loads the icon shader and the five models and uploads them. False after a
// model failed to load (its message is on standard error).
bool iconViewStartUp();

// The square the icon is drawn in, in window coordinates from the top left:
// a place the user interface keeps free of text (see gui.h).
struct IconSquare {
    float x = 0, y = 0, side = 0;
};

// Draws the icon of the selected file over the UI in the square, in a window
// height pixels high, and advances the rotation angle (degrees) by
// 50 x deltaTime.
void iconViewFrame(const IconSquare& square, int height, float deltaTime, float& angle);
