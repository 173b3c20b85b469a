#pragma once
// Builds the icon's GLSL program from two source files.

// Linked program name, or 0 after reporting the failure on standard error.
// Needs a current GL context with loaded functions.
unsigned int LoadShaderProgram(const char* vertexPath, const char* fragmentPath);
