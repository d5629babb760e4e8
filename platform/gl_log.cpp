// The part of platform/gl.h that desktop GL and WebGL2 share.
#include <cstring>

#include "platform/gl.h"

std::string InfoLog(GLuint shaderOrProgram) {
  const bool shader = glIsShader(shaderOrProgram) == GL_TRUE;
  GLint length = 0;
  if (shader) {
    glGetShaderiv(shaderOrProgram, GL_INFO_LOG_LENGTH, &length);
  } else {
    glGetProgramiv(shaderOrProgram, GL_INFO_LOG_LENGTH, &length);
  }
  // The reported length includes the terminating null; keeping at least one byte leaves room to
  // write into when the log is empty.
  std::string log(length > 1 ? length : 1, '\0');
  if (shader) {
    glGetShaderInfoLog(shaderOrProgram, GLsizei(log.size()), nullptr, log.data());
  } else {
    glGetProgramInfoLog(shaderOrProgram, GLsizei(log.size()), nullptr, log.data());
  }
  // Cuts at the first null, so the terminator and any slack are dropped.
  log.resize(std::strlen(log.c_str()));
  return log;
}
