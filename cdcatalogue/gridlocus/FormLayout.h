#pragma once
// Places and fonts of the windows' controls: places are given in twips, and at 96 dots
// an inch a pixel is 15 twips; font sizes are in points.
#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QStringList>
#include <QtMath>

namespace gridlocus {

inline int twips(int t) {
    return qRound(t / 15.0);
}

inline QRect twipsRect(int left, int top, int width, int height) {
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

// Where a Windows font is missing, its metric twin from Debian's fonts-liberation
// keeps the texts within their controls.
inline QFont formFont(const char* family, double points, bool bold) {
    const QString name = QString::fromLatin1(family);
    const bool serif = name == "Garamond" || name == "Times New Roman";
    QFont font;
    font.setFamilies({name, serif ? QStringLiteral("Liberation Serif") : QStringLiteral("Liberation Sans")});
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The forms' own font, which controls without a font of their own show.
inline QFont defaultFormFont() {
    return formFont("MS Sans Serif", 8.25, false);
}

// A caption broken into lines at blanks so that each line fits the width, as the
// forms' buttons show a caption too long for one line.
inline QString wrappedCaption(const QString& text, const QFont& font, int width) {
    const QFontMetrics metrics(font);
    QStringList lines;
    for (const QString& word : text.split(' ')) {
        if (!lines.isEmpty() && metrics.horizontalAdvance(lines.back() + ' ' + word) <= width)
            lines.back() += ' ' + word;
        else
            lines.push_back(word);
    }
    return lines.join('\n');
}

}  // namespace gridlocus
