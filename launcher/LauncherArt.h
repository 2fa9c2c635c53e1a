#pragma once
// The launcher's pictures, drawn at run time: the nine tool-bar pictures of the
// strip (the image list ImageList1) and the program's icon.
#include <QIcon>
#include <QPixmap>

#include <string>

namespace launcher {

// Picture of the strip button with that key, kPictureWidth x kPictureHeight pixels,
// opaque; a null pixmap for an unknown key.
QPixmap ButtonPicture(const std::string& key);
QIcon LauncherIcon();

}  // namespace launcher
