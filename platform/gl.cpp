/*
 * Desktop versions of gl.h's helpers, called directly through libepoxy's entry points.
 */
#include "platform/gl.h"

namespace {

constexpr GLenum CompletionStatus = 0x91B1;  // GL_COMPLETION_STATUS_KHR, the ARB name has the same value

}  // namespace

// Fixed-function call, available because the context uses the compatibility profile.
void DrawFullScreen() { glRecti(-1, -1, 1, 1); }

GLuint StartFragmentProgram(int count, const char* const* sources) {
  return glCreateShaderProgramv(GL_FRAGMENT_SHADER, count, sources);
}

bool StartParallelCompiles() {
  if (epoxy_has_gl_extension("GL_KHR_parallel_shader_compile")) {
    // 0xFFFFFFFF asks for the implementation's own maximum number of compiler threads.
    glMaxShaderCompilerThreadsKHR(0xFFFFFFFF);
    return true;
  }
  if (epoxy_has_gl_extension("GL_ARB_parallel_shader_compile")) {
    glMaxShaderCompilerThreadsARB(0xFFFFFFFF);
    return true;
  }
  return false;
}

bool ProgramCompleted(GLuint program) {
  GLint done = GL_FALSE;
  // Only reads the status, so polling it each frame lets the driver go on compiling.
  glGetProgramiv(program, CompletionStatus, &done);
  return done == GL_TRUE;
}

std::string ProgramLog(GLuint program) { return InfoLog(program); }

GLint FragmentOutputCount(GLuint program) {
  GLint outputs = 0;
  glGetProgramInterfaceiv(program, GL_PROGRAM_OUTPUT, GL_ACTIVE_RESOURCES, &outputs);
  return outputs;
}
