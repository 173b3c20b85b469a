// Core code that reaches for ImGui: the build must refuse it.
#  include "imgui.h"
