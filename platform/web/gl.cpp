// The browser's side of platform/gl.h: WebGL2 has no fixed-function vertex
// stage, no separable programs and no way to ask a program for its outputs.
#include "platform/gl.h"

#include <cstring>
#include <string>
#include <unordered_map>

namespace {

// One triangle that covers the viewport: (-1,-1), (3,-1), (-1,3). It needs
// no vertex data, so no buffer or attribute is ever bound.
constexpr char FullScreenVertexSource[] =
    "#version 300 es\n"
    "void main()\n"
    "{\n"
    "    gl_Position = vec4(float(gl_VertexID % 2) * 4.0 - 1.0, float(gl_VertexID / 2) * 4.0 - 1.0, 0.0, 1.0);\n"
    "}\n";

GLuint VertexShader() {
  static GLuint shader = 0;
  if (shader == 0) {
    shader = glCreateShader(GL_VERTEX_SHADER);
    const char* source = FullScreenVertexSource;
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
  }
  return shader;
}

// What WebGL cannot tell of a program afterwards, noted when it is made:
// how many fragment outputs it writes (every pass's draw buffers depend on
// it), and the compiler's log when the fragment shader failed (the link log
// only says that it did).
struct MadeProgram {
  GLint outputs = 0;
  std::string compileLog;
};
std::unordered_map<GLuint, MadeProgram>& MadePrograms() {
  static std::unordered_map<GLuint, MadeProgram> programs;
  return programs;
}


bool StartsWith(const std::string& text, size_t at, const char* word) { return text.compare(at, std::strlen(word), word) == 0; }

// Lines that declare an output at the top level: "out vec4 name;" or
// "layout(location = N) out vec4 name;".
GLint CountOutputs(const std::string& source) {
  GLint outputs = 0;
  for (size_t start = 0; start < source.size();) {
    size_t end = source.find('\n', start);
    if (end == std::string::npos) end = source.size();
    size_t at = source.find_first_not_of(" \t", start);
    if (at < end && StartsWith(source, at, "layout")) {
      const size_t close = source.find(')', at);
      at = close < end ? source.find_first_not_of(" \t", close + 1) : end;
    }
    if (at < end && StartsWith(source, at, "out ")) ++outputs;
    start = end + 1;
  }
  return outputs;
}

}  // namespace

void DrawFullScreen() { glDrawArrays(GL_TRIANGLES, 0, 3); }

GLuint StartFragmentProgram(int count, const char* const* sources) {
  const GLuint fragment = glCreateShader(GL_FRAGMENT_SHADER);
  glShaderSource(fragment, count, sources, nullptr);
  glCompileShader(fragment);
  const GLuint program = glCreateProgram();
  glAttachShader(program, VertexShader());
  glAttachShader(program, fragment);
  glLinkProgram(program);
  MadeProgram& made = MadePrograms()[program];
  GLint compiled = GL_FALSE;
  glGetShaderiv(fragment, GL_COMPILE_STATUS, &compiled);
  if (!compiled) made.compileLog = InfoLog(fragment);
  glDetachShader(program, fragment);
  glDeleteShader(fragment);

  std::string text;
  for (int i = 0; i < count; ++i) text += sources[i];
  made.outputs = CountOutputs(text);
  return program;
}

bool StartParallelCompiles() { return false; }

bool ProgramCompleted(GLuint) { return true; }

GLint FragmentOutputCount(GLuint program) {
  const auto made = MadePrograms().find(program);
  return made == MadePrograms().end() ? 0 : made->second.outputs;
}

std::string ProgramLog(GLuint program) {
  const auto made = MadePrograms().find(program);
  if (made != MadePrograms().end() && !made->second.compileLog.empty()) return made->second.compileLog;
  return InfoLog(program);
}
