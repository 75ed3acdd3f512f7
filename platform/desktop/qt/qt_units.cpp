#include "platform/desktop/qt/qt_units.h"

#include <QFontMetrics>

namespace desktop::qt {
namespace {

int mulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

}  // namespace

QFont dialogFont(const std::string& fontName, int pointSize) {
    QFont font(fontName == "MS Sans Serif" || fontName == "MS Shell Dlg" || fontName.empty()
                   ? QStringLiteral("DejaVu Sans")
                   : QString::fromStdString(fontName));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(pointSize > 0 ? pointSize : 8);
    return font;
}

BaseUnits baseUnitsOf(const QFont& font) {
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QFontMetrics metrics(font);
    return {(metrics.horizontalAdvance(alphabet) + 26) / 52, metrics.height()};
}

QRect toPixels(const Rect& rect, BaseUnits units) {
    return {mulDiv(rect.x, units.x, 4), mulDiv(rect.y, units.y, 8), mulDiv(rect.width, units.x, 4),
            mulDiv(rect.height, units.y, 8)};
}

}  // namespace desktop::qt
