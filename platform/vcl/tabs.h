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
    explicit TTabSetStrings(TTabSet *tabSet) : tabSet_(tabSet) { }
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
    TTabSet *tabSet_;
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

    TStrings *Tabs() const { return tabs_.get(); }
    int TabIndex() const;
    void SetTabIndex(int v);
    TColor BackgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(TColor v);
    TColor SelectedColor() const { return selectedColor_; }
    void SetSelectedColor(TColor v) { selectedColor_ = v; }
    TColor UnselectedColor() const { return unselectedColor_; }
    void SetUnselectedColor(TColor v) { unselectedColor_ = v; }

    TNotifyEvent OnChange;
    QTabBar *bar() const;

protected:
    bool PaintsBackground() const override { return true; }

private:
    std::unique_ptr<TTabSetStrings> tabs_;
    TColor backgroundColor_ = clBtnFace;
    TColor selectedColor_ = clBtnFace;
    TColor unselectedColor_ = clWindow;
};
