#pragma once
// Form coordinates are given in twips; at 96 dots an inch a pixel is 15 twips.
#include <QRect>
#include <QtMath>

namespace gridlocus {

inline int twips(int t) {
    return qRound(t / 15.0);
}

inline QRect twipsRect(int left, int top, int width, int height) {
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

}  // namespace gridlocus
