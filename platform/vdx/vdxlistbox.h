// The package's list box: the standard list box (lines with objects, one or several selected)
// that also reports key releases.
#pragma once

#include "platform/vcl/listbox.h"

class QListWidget;

class TVDXListBox : public TListBox
{
    Q_OBJECT
public:
    explicit TVDXListBox(TComponent *owner);

    QListWidget *list() const;

    // Key releases with the original's virtual-key codes.
    TKeyEvent OnKeyUp;

protected:
    bool WidgetEvent(QEvent *event) override;
};
