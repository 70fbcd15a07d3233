// The application's icon, drawn rather than shipped as a file: a payment slip with its QR code on a blue
// tile. Shown in correction and import sheets and as the windows' icon; installing it for the desktop comes
// with the desktop entry.
#pragma once

#include <QImage>

// The icon as a square image of `size` pixels with a transparent surround; a null image for a size below 1.
QImage applicationIcon(int size = 256);
