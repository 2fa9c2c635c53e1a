#pragma once
// Pictures of the vector dialogs' icons, drawn at run time; the number is the
// picture's resource number in the dialog templates.
#include <QIcon>

namespace vector_art {

enum Picture : int {
    kOpenShape = 196,
    kRemoveLayer = 236,
    kRemoveAll = 258,
    kQuery = 257,
    kFind = 229,
    kExtract = 321,
    kFillColour = 231,
    kOutlineColour = 233,
    kTextColour = 228,
    kFont = 259,
};

// The picture, size x size pixels; an unknown number gives an empty icon.
QIcon Icon(int picture, int size = 22);

}  // namespace vector_art
