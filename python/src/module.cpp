// The keldraw extension module: the library's classes, operations and constants.
#include "bindings_p.h"

PYBIND11_MODULE(_keldraw, m) {
  m.doc() = "Raster drawing contexts over in-memory images.";
  kdpy::BindErrors(m);
  kdpy::BindImage(m);
  kdpy::BindContext(m);
  kdpy::BindObjects(m);
  kdpy::BindSupport(m);
  kdpy::BindScripts(m);
  kdpy::BindFiles(m);
  kdpy::BindText(m);
  kdpy::BindPaint(m);
  kdpy::BindPaths(m);
}
