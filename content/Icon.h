#pragma once
#include <QImage>

#include <string>

// The program's icon: one list of shapes on a 256-unit square, written as SVG for the
// scalable icon and painted at each fixed size, so every size shows the same picture.
namespace content {

std::string IconSvg();
// The icon painted at size x size pixels, transparent around its rounded square.
QImage IconImage(int size);

}  // namespace content
