// Type-to-find of the list frames: the list follows the text typed on the focused column.
#pragma once

#include <QString>

class TDataSet;

namespace ramka {

// Moves the list to the first row whose field starts with the text (a text field) or equals it
// (a number, a date). False, the list unmoved, when no row does, and when the text is no value
// of the field's type ("12e" on an amount): the frame then drops the last typed character.
bool locateTypedText(TDataSet *list, const QString &field, const QString &text);

} // namespace ramka
