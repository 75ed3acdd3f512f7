/*
 * Picks a font for a template, measures its base units and scales rects from dialog units to
 * pixels with them.
 */
#include "platform/desktop/qt/qt_units.h"

#include <QFontMetrics>

namespace desktop::qt {

QFont dialogFont(const std::string& fontName, int pointSize) {
    QFont font(fontName == "MS Sans Serif" || fontName == "MS Shell Dlg" || fontName.empty()
                   ? QStringLiteral("DejaVu Sans")
                   : QString::fromStdString(fontName));
    font.setStyleHint(QFont::SansSerif);
    // A size of zero or less becomes 8 points.
    font.setPointSize(pointSize > 0 ? pointSize : 8);
    return font;
}

BaseUnits baseUnitsOf(const QFont& font) {
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QFontMetrics metrics(font);
    // Adding 26, half of 52, rounds to the nearest: 364 pixels give 7, 390 give 8.
    return {(metrics.horizontalAdvance(alphabet) + 26) / 52, metrics.height()};
}

QRect toPixels(const Rect& rect, BaseUnits units) {
    return {units.pixelsX(rect.x), units.pixelsY(rect.y), units.pixelsX(rect.width), units.pixelsY(rect.height)};
}

}  // namespace desktop::qt
