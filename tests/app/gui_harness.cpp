/*
 * Runs the program's real interface in an ImGui context that is set up to draw the same way every
 * time: no settings file, a fixed frame time and no anti-aliasing. Each input method sets ImGui's
 * io and runs a frame; where the input is held, it then clears it and runs another. The readers
 * look only at the last frame's draw data. They find text by matching vertex texture coordinates
 * to the atlas glyphs, and shapes by exact vertex colour.
 */
#include "gui_harness.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include <imgui_internal.h>

#include "check_runner.h"
#include "field_text.h"
#include "fonts.h"
#include "globals.h"
#include "gui.h"

namespace {

// pressKey must use the same offset as the constructor's KeyMap, or the key it sets down is one
// ImGui never reads.
const int kKeyIndexBase = 1;  // KeysDown slot of ImGuiKey k is kKeyIndexBase + k


}  // namespace

ImU32 packed(const ImVec4& colour) { return ImGui::ColorConvertFloat4ToU32(colour); }

void resetApplicationState() {
    resetSelection();
    outputMessage.clear();
    outputDetail.clear();
    lastResult = kNoVerdict;
    std::memset(expectedHash, 0, sizeof expectedHash);
    userOverrodeAlgorithm = false;
    judgedInputs = JudgedInputs();
}

GuiHarness::GuiHarness(ImVec2 display) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // No settings file, so no window layout is read or saved between tests.
    io.IniFilename = nullptr;
    io.DisplaySize = display;
    io.DeltaTime = 1.0f / 60.0f;
    for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeyMap[k] = kKeyIndexBase + k;
    // The program's own atlas, and the clipboard reader that keeps what a
    // paste read (ImGui's in-process clipboard here).
    setUpFonts();
    keepPastedText();
    ImGuiStyle& style = ImGui::GetStyle();
    style.AntiAliasedLines = false;
    style.AntiAliasedLinesUseTex = false;
    style.AntiAliasedFill = false;
    io.MousePos = ImVec2(-1, -1);
}

GuiHarness::~GuiHarness() { ImGui::DestroyContext(); }

void GuiHarness::frame() {
    ImGui::NewFrame();
    showQuorvantaGUI();
    ImGui::Render();
    // Between frames, as the frame loop does; there is no texture to make.
    addMissingGlyphs();
}

void GuiHarness::moveMouse(ImVec2 pos) {
    ImGui::GetIO().MousePos = pos;
    frame();
}

void GuiHarness::click(ImVec2 pos) {
    ImGuiIO& io = ImGui::GetIO();
    moveMouse(pos);
    io.MouseDown[0] = true;
    frame();
    io.MouseDown[0] = false;
    frame();
    // Checked only after the release frame, since that is the frame in which the click can have
    // asked for a check.
    if (!runsChecks || !checkRequested()) return;
    struct HarnessFrames : ProgressFrames {
        GuiHarness& ui;
        explicit HarnessFrames(GuiHarness& harness) : ui(harness) {}
        void drawProgressFrame() override { ui.frame(); }
        void takeEvents() override {}  // the harness's input comes through ImGui's io alone
    } frames(*this);
    runRequestedCheck(frames);
}

void GuiHarness::clickText(const std::string& label) {
    const DrawnText* t = findText(label);
    if (t == nullptr) return;
    const ImVec2 size = ImGui::CalcTextSize(label.c_str());
    // The centre of the text's box, from its pen position and the current font's measured size of
    // label.
    click(ImVec2(t->pos.x + size.x * 0.5f, t->pos.y + size.y * 0.5f));
}

void GuiHarness::type(const std::string& text) {
    ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
    frame();
}

void GuiHarness::pressKey(ImGuiKey key, bool ctrl) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = ctrl;
    io.KeysDown[kKeyIndexBase + key] = true;
    frame();
    io.KeysDown[kKeyIndexBase + key] = false;
    io.KeyCtrl = false;
    frame();
}

void GuiHarness::wheel(float steps) {
    ImGui::GetIO().MouseWheel = steps;
    frame();
    ImGui::GetIO().MouseWheel = 0;
    frame();
}

std::vector<DrawnText> GuiHarness::texts() const {
    // Only the first font is searched. Glyphs are keyed by their top-left atlas coordinate, so a
    // drawn vertex with that coordinate may start one of them.
    ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    std::map<std::pair<float, float>, const ImFontGlyph*> byUv;
    for (const ImFontGlyph& g : font->Glyphs) {
        if (g.Visible) byUv[{g.U0, g.V0}] = &g;
    }

    struct Placed {
        const ImFontGlyph* glyph;
        float penX, y;
        ImU32 colour;
    };
    std::vector<Placed> placed;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; data != nullptr && l < data->CmdListsCount; ++l) {
        const ImVector<ImDrawVert>& v = data->CmdLists[l]->VtxBuffer;
        // A glyph quad is four vertices whose first carries the glyph's U0,V0 and whose third
        // carries its U1,V1. When both match, the pen x is the vertex x less the glyph's X0
        // offset, and the other three vertices are skipped.
        for (int i = 0; i + 3 < v.Size; ++i) {
            auto it = byUv.find({v[i].uv.x, v[i].uv.y});
            if (it == byUv.end()) continue;
            const ImFontGlyph* g = it->second;
            if (v[i + 2].uv.x != g->U1 || v[i + 2].uv.y != g->V1) continue;
            placed.push_back({g, v[i].pos.x - g->X0, v[i].pos.y - g->Y0, v[i].col});
            i += 3;
        }
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.y != b.y ? a.y < b.y : a.penX < b.penX;
    });

    const float space = font->FindGlyph(' ')->AdvanceX;
    std::vector<DrawnText> out;
    float nextPen = 0;
    for (const Placed& p : placed) {
        // A glyph joins the previous text on the same row and colour when its pen is at most half
        // a pixel before where the last glyph ended and no more than four spaces after it. With
        // nextPen 100 and a space of 4, a pen at 108 adds lround(8 / 4) = 2 spaces; a pen at 117
        // starts a new text.
        const bool continues = !out.empty() && out.back().pos.y == p.y && out.back().colour == p.colour &&
                               p.penX >= nextPen - 0.5f && p.penX <= nextPen + 4 * space;
        if (!continues) {
            out.push_back({std::string(), ImVec2(p.penX, p.y), p.colour});
        } else {
            const int gaps = static_cast<int>(std::lround((p.penX - nextPen) / space));
            out.back().text.append(static_cast<size_t>(std::max(gaps, 0)), ' ');
        }
        char utf8[5] = {};
        ImTextCharToUtf8(utf8, p.glyph->Codepoint);
        out.back().text += utf8;
        nextPen = p.penX + p.glyph->AdvanceX;
    }
    return out;
}

const DrawnText* GuiHarness::findText(const std::string& text) const {
    // Static so the returned pointer outlives the call; each later call overwrites the vector,
    // leaving any pointer from an earlier call stale.
    static std::vector<DrawnText> last;
    last = texts();
    for (const DrawnText& t : last) {
        if (t.text == text) return &t;
    }
    return nullptr;
}

std::string GuiHarness::dump() const {
    std::string out;
    for (const DrawnText& t : texts()) out += "  [" + t.text + "]\n";
    return out;
}

std::vector<Box> GuiHarness::quadsOfColour(ImU32 colour) const {
    std::vector<Box> boxes;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; data != nullptr && l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        const ImVector<ImDrawIdx>& idx = list->IdxBuffer;
        const ImVector<ImDrawVert>& v = list->VtxBuffer;
        // Without anti-aliasing a quad is 6 indices over 4 vertices, all of
        // one colour; other shapes of the colour are skipped.
        for (int i = 0; i + 5 < idx.Size; i += 3) {
            // Steps one triangle (3 indices) at a time; a hit takes the six indices from i as one
            // quad.
            const ImDrawVert& a = v[idx[i]];
            if (a.col != colour) continue;
            Box box{a.pos, a.pos};
            bool sameColour = true;
            for (int k = 0; k < 6; ++k) {
                const ImDrawVert& p = v[idx[i + k]];
                sameColour = sameColour && p.col == colour;
                box.min = ImVec2(std::min(box.min.x, p.pos.x), std::min(box.min.y, p.pos.y));
                box.max = ImVec2(std::max(box.max.x, p.pos.x), std::max(box.max.y, p.pos.y));
            }
            if (!sameColour) continue;
            boxes.push_back(box);
            // With the loop's own step, this moves past both triangles of the quad.
            i += 3;
        }
    }
    return boxes;
}

// box is left untouched when no vertex has the colour, and the result is then false.
bool GuiHarness::boundsOfColour(ImU32 colour, Box& box) const {
    bool found = false;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; data != nullptr && l < data->CmdListsCount; ++l) {
        for (const ImDrawVert& p : data->CmdLists[l]->VtxBuffer) {
            if (p.col != colour) continue;
            if (!found) box = Box{p.pos, p.pos};
            box.min = ImVec2(std::min(box.min.x, p.pos.x), std::min(box.min.y, p.pos.y));
            box.max = ImVec2(std::max(box.max.x, p.pos.x), std::max(box.max.y, p.pos.y));
            found = true;
        }
    }
    return found;
}
