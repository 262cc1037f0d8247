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
    return ok ? v : minValue_;
}

void TVDXSpinEdit::SetValue(int v)
{
    if (maxValue_ > minValue_ || maxValue_ == minValue_)
        v = std::clamp(v, minValue_, std::max(minValue_, maxValue_));
    SetText(QString::number(v));
}
