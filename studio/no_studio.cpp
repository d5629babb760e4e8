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
const Timeline* TakeStudioTimeline(Studio*, bool&) { return nullptr; }
std::string TakeStudioSave(Studio*) { return ""; }
bool StudioHoldsEdits(const Studio*) { return false; }
void NoteTimelineKept(Studio*) {}
void NoteTimelineReplaced(Studio*) {}
void SetStudioTimelineFile(Studio*, const std::string&) {}
bool StudioTakesNavigation(const Studio*) { return false; }
void QueueStudioInput(Studio*, const OverlayInput&) {}
bool StudioKeyOnScreen(const Studio*, int, int, int, int, float&, float&) { return false; }
bool SelectStudioTab(Studio*, const std::string&) { return false; }
