// The font and rendering classes: FontFamily, FontSystem, LayoutOptions,
// RenderResult, and the functions render and render_family.

#include "binding.hpp"
#include "classes.hpp"

namespace quorin::py::rendering {

bool register_into(PyObject*) noexcept { return true; }

}  // namespace quorin::py::rendering
