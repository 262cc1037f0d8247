// The viewer interface of the business-object package: a view registered with a business
// object hears of every change and is asked to refresh.
#pragma once

#include "platform/win/wintypes.h"

class IClassViewer
{
public:
    // The observed object changed.
    virtual void Zmiana() = 0;
    // Refresh the view now.
    virtual void Odswiez() = 0;
    // The window that owns the view's message boxes.
    virtual HWND Get_Handle() = 0;
    // The view takes values from its controls.
    virtual bool CzyAktywny() = 0;

protected:
    ~IClassViewer() = default;
};
