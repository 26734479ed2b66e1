#pragma once

#include <QColor>
#include <QString>

// The map colours as the settings keep them: a standard colour's name ("clRed") or "$" and eight
// hexadecimal digits in blue-green-red order ("$00181C3D").
namespace qv::map {

// Invalid for a text that is neither form.
QColor colourFromText(const QString& text);
QString colourToText(const QColor& colour);
// "00BBGGRR": the eight digits of a colour as the colour dialog's custom entries hold them.
QString colourDigits(const QColor& colour);

}  // namespace qv::map
