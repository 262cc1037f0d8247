// The component package's spin edit: a whole number between MinValue and MaxValue. Writing a
// value outside the range puts the nearest bound in its place.
#pragma once

#include "platform/vcl/stdctrls.h"

class TVDXSpinEdit : public TEdit
{
    Q_OBJECT
    Q_PROPERTY(int Value READ Value WRITE SetValue)
    Q_PROPERTY(int MinValue READ MinValue WRITE SetMinValue)
    Q_PROPERTY(int MaxValue READ MaxValue WRITE SetMaxValue)
public:
    explicit TVDXSpinEdit(TComponent *owner);

    // The number the edit holds as typed (MinValue for a text that is no number).
    int Value() const;
    void SetValue(int v);
    int MinValue() const { return m_minValue; }
    void SetMinValue(int v) { m_minValue = v; }
    int MaxValue() const { return m_maxValue; }
    void SetMaxValue(int v) { m_maxValue = v; }

private:
    int m_minValue = 0;
    int m_maxValue = 100;
};
