/*
 * Keeps the number as the edit's text: reading parses it, and writing clamps it before formatting.
 * With bounds 0 and 100, writing 250 stores "100".
 */
#include "platform/vdx/vdxspinedit.h"

#include <algorithm>

TVDXSpinEdit::TVDXSpinEdit(TComponent *owner) : TEdit(owner)
{
    SetText(QStringLiteral("0"));
}

int TVDXSpinEdit::Value() const
{
    bool ok = false;
    const int v = Text().trimmed().toInt(&ok);
    return ok ? v : m_minValue;
}

void TVDXSpinEdit::SetValue(int v)
{
    if (m_maxValue > m_minValue || m_maxValue == m_minValue)
        v = std::clamp(v, m_minValue, std::max(m_minValue, m_maxValue));
    SetText(QString::number(v));
}
