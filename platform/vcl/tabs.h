// The tab set: a row of tabs without pages.
#pragma once

#include "platform/vcl/controls.h"
#include "platform/vcl/stdctrls.h"

#include <memory>

class QTabBar;
class TTabSet;

// The tab set's Tabs as a string list over its tab bar.
class TTabSetStrings : public TStrings
{
public:
    explicit TTabSetStrings(TTabSet *tabSet)
        : m_tabSet(tabSet)
    { }
    int Count() const override;
    QString Strings(int index) const override;
    void SetStrings(int index, const QString &s) override;
    void *Objects(int index) const override;
    void SetObjects(int index, void *object) override;
    void Insert(int index, const QString &s) override;
    void Delete(int index) override;
    void Clear() override;

private:
    void check(int index) const;
    TTabSet *m_tabSet;
};

class TTabSet : public TWinControl
{
    Q_OBJECT
    Q_PROPERTY(int TabIndex READ TabIndex WRITE SetTabIndex)
    Q_PROPERTY(int BackgroundColor READ BackgroundColor WRITE SetBackgroundColor)
    Q_PROPERTY(int SelectedColor READ SelectedColor WRITE SetSelectedColor)
    Q_PROPERTY(int UnselectedColor READ UnselectedColor WRITE SetUnselectedColor)
public:
    explicit TTabSet(TComponent *owner);

    TStrings *Tabs() const { return m_tabs.get(); }
    int TabIndex() const;
    void SetTabIndex(int v);
    TColor BackgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(TColor v);
    TColor SelectedColor() const { return m_selectedColor; }
    void SetSelectedColor(TColor v) { m_selectedColor = v; }
    TColor UnselectedColor() const { return m_unselectedColor; }
    void SetUnselectedColor(TColor v) { m_unselectedColor = v; }

    TNotifyEvent OnChange;
    QTabBar *bar() const;

protected:
    bool PaintsBackground() const override { return true; }

private:
    std::unique_ptr<TTabSetStrings> m_tabs;
    TColor m_backgroundColor = clBtnFace;
    TColor m_selectedColor = clBtnFace;
    TColor m_unselectedColor = clWindow;
};
