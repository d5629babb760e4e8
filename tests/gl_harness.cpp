/*
 * Links the given fragments into one fragment program and draws a single full-screen rectangle
 * into float textures on a framebuffer of its own. It then reads each output back and deletes the
 * framebuffer, textures and program it made. On a failed link it returns only the log, with
 * `linked` false and no images. Image and MakeFloatTexture build inputs, which RunShader binds as
 * uImages[i] on unit i. SetUniform and SetMatrix serve the `uniforms` callback, which runs with
 * the program in use, after uResolution and the inputs are set.
 */
#include "gl_harness.h"

#include <string>

Pixel ShaderOutput::At(int x, int y, int output) const {
  // Four floats per pixel, rows of `width` pixels: at width 4, pixel (1, 2) starts at float (2 * 4
  // + 1) * 4 = 36.
  const float* p = &images[output][(size_t(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

ShaderOutput RunShader(const ShaderRun& run) {
  ShaderOutput out;
  out.width = run.width;
  out.height = run.height;
  // glCreateShaderProgramv compiles and links in one call, so a compile error shows up as a failed
  // link, with its text in the info log.
  const GLuint program = glCreateShaderProgramv(GL_FRAGMENT_SHADER, GLsizei(run.sources.size()), run.sources.data());
  GLint linked = GL_FALSE, length = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  // At least one character, so the log has a writable buffer even when the driver reports a length
  // of 0.
  out.log.assign(length > 1 ? length : 1, '\0');
  glGetProgramInfoLog(program, GLsizei(out.log.size()), nullptr, out.log.data());
  // The reported length counts the terminating NUL, so a length of 12 leaves 11 characters after
  // this cut.
  out.log.resize(out.log.find('\0') == std::string::npos ? out.log.size() : out.log.find('\0'));
  out.linked = linked == GL_TRUE;
  if (!out.linked) {
    glDeleteProgram(program);
    return out;
  }

  GLuint framebuffer = 0;
  std::vector<GLuint> targets(run.outputs);
  std::vector<GLenum> drawBuffers(run.outputs);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glGenTextures(run.outputs, targets.data());
  for (int i = 0; i < run.outputs; ++i) {
    glBindTexture(GL_TEXTURE_2D, targets[i]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, run.width, run.height, 0, GL_RGBA, GL_FLOAT, nullptr);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, targets[i], 0);
    drawBuffers[i] = GL_COLOR_ATTACHMENT0 + i;
  }
  glDrawBuffers(run.outputs, drawBuffers.data());
  glViewport(0, 0, run.width, run.height);

  glUseProgram(program);
  SetUniform(program, "uResolution", float(run.width), float(run.height));
  for (size_t i = 0; i < run.inputs.size(); ++i) {
    glActiveTexture(GLenum(GL_TEXTURE0 + i));
    glBindTexture(GL_TEXTURE_2D, run.inputs[i]);
    const std::string name = "uImages[" + std::to_string(i) + "]";
    glUniform1i(glGetUniformLocation(program, name.c_str()), GLint(i));
  }
  // Unit 0 is made active again, so a bind made in the callback lands on unit 0, which is also
  // input 0's unit when any inputs are given.
  glActiveTexture(GL_TEXTURE0);
  if (run.uniforms) run.uniforms(program);
  // The rectangle spans clip space from -1 to 1, so the shader runs once for each pixel of the
  // viewport.
  glRecti(-1, -1, 1, 1);

  out.images.resize(run.outputs);
  for (int i = 0; i < run.outputs; ++i) {
    out.images[i].resize(size_t(run.width) * run.height * 4);
    glReadBuffer(GL_COLOR_ATTACHMENT0 + i);
    glReadPixels(0, 0, run.width, run.height, GL_RGBA, GL_FLOAT, out.images[i].data());
  }
  // The caller's input textures stay bound to their units and are not deleted here.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(run.outputs, targets.data());
  glUseProgram(0);
  glDeleteProgram(program);
  return out;
}

// y is the outer loop, so texels for y = 0 come first, which is the bottom row once uploaded with
// glTexImage2D.
std::vector<float> Image(int width, int height, const std::function<Pixel(int, int)>& texel) {
  std::vector<float> rgba;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (float v : texel(x, y)) rgba.push_back(v);
  return rgba;
}

GLuint MakeFloatTexture(int width, int height, const std::vector<float>& rgba) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, 0x2900);  // the demo's legacy clamp
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, 0x2900);
  return texture;
}

void SetUniform(GLuint program, const char* name, float x) { glUniform1f(glGetUniformLocation(program, name), x); }
void SetUniform(GLuint program, const char* name, float x, float y) {
  glUniform2f(glGetUniformLocation(program, name), x, y);
}
void SetUniform(GLuint program, const char* name, float x, float y, float z) {
  glUniform3f(glGetUniformLocation(program, name), x, y, z);
}
void SetUniform(GLuint program, const char* name, float x, float y, float z, float w) {
  glUniform4f(glGetUniformLocation(program, name), x, y, z, w);
}
void SetMatrix(GLuint program, const char* name, const float rowMajor[16]) {
  glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, rowMajor);
}
