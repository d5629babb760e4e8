#include "platform/drawable_size.h"

// A WGL context draws into its window's client area, whose size SDL reports
// correctly: there is no binding to ask, and the caller takes SDL's figure.
bool CurrentDrawableSize(bool, int&, int&) { return false; }
