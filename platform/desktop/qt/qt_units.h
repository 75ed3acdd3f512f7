// Dialog units to pixels, with the base units of a template's font as the dialog manager
// takes them.
#pragma once

#include <QFont>
#include <QRect>

#include "platform/desktop/desktop.h"

namespace desktop::qt {

// The desktop's font for a template's font: the old bitmap sans faces map to the free sans.
QFont dialogFont(const std::string& fontName, int pointSize);

// Average width of the upper- and lower-case alphabet (rounded) and the line height.
BaseUnits baseUnitsOf(const QFont& font);

// A rect in dialog units as the layer converts it.
QRect toPixels(const Rect& rect, BaseUnits units);

}  // namespace desktop::qt
