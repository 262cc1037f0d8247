// IClassViewer: a window or frame that shows a business object or list and hears of its changes;
// ViewerRegistry: the viewers one object or list tells of its changes.
#pragma once

#include "platform/win/wintypes.h"

#include <algorithm>
#include <vector>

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

class ViewerRegistry
{
public:
    // Adds a viewer once; null is ignored.
    void add(IClassViewer *viewer)
    {
        if (viewer && std::find(m_viewers.begin(), m_viewers.end(), viewer) == m_viewers.end())
            m_viewers.push_back(viewer);
    }
    // Removes one viewer, or all of them when `viewer` is null.
    void remove(IClassViewer *viewer)
    {
        if (!viewer)
            m_viewers.clear();
        else
            m_viewers.erase(
                std::remove(m_viewers.begin(), m_viewers.end(), viewer), m_viewers.end());
    }
    // Tells every viewer but `skip` of a change; returns how many were told.
    int notify(IClassViewer *skip)
    {
        // A viewer may unregister itself, or others, while it is told.
        const std::vector<IClassViewer *> viewers = m_viewers;
        int told = 0;
        for (IClassViewer *v : viewers) {
            if (v == skip || std::find(m_viewers.begin(), m_viewers.end(), v) == m_viewers.end())
                continue;
            v->Zmiana();
            ++told;
        }
        return told;
    }
    int count() const { return int(m_viewers.size()); }

private:
    std::vector<IClassViewer *> m_viewers;
};
