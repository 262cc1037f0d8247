// The clipboard as text.
#pragma once

#include <QString>

class TClipboard
{
public:
    QString AsText() const;
    void SetAsText(const QString &text);
};

TClipboard *Clipboard();
