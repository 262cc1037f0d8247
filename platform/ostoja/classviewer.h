// IClassViewer: a window or frame that shows a business object or list and hears of its changes.
#pragma once

struct HWND__;
using HWND = HWND__ *;

class IClassViewer
{
public:
    // The observed object or list changed.
    virtual void Zmiana() = 0;
    // Refresh the view now.
    virtual void Odswiez() = 0;
    // The window that owns message boxes about the object.
    virtual HWND Get_Handle() = 0;
    // The view accepts values from its controls.
    virtual bool CzyAktywny() = 0;

protected:
    ~IClassViewer() = default;
};
