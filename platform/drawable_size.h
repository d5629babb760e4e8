// The size of the drawable the current GL context draws into, asked of the
// window system's GL binding (GLX on X11, EGL elsewhere). Kept apart from
// window.cpp because X11's headers define a type named Window.
#pragma once

// False when neither binding has a current drawable.
bool CurrentDrawableSize(bool x11, int& width, int& height);
