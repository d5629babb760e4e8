// The studio where the program is built without Dear ImGui (the Windows
// build): there is none, and development mode plays without its overlay.
#include "studio/studio.h"

Studio* OpenStudio(Engine&) { return nullptr; }
void ToggleStudio(Studio*) {}
bool StudioShown(const Studio*) { return false; }
void ViewTexture(Studio*, int) {}
void BeforeStudioFrame(Studio*, Engine&) {}
void DrawStudio(Studio*, Engine&, Playback&, double, double, GLuint, int, int) {}
void NoteShaderReload(Studio*, const ShaderNews&) {}
void NoteShaderLine(Studio*, const std::string&) {}
void NoteTimeline(Studio*, const std::string&) {}
void CloseStudio(Studio*, Engine&) {}
