// The header control: a row of sections side by side, each with a text and a width.
#pragma once

#include "platform/vcl/controls.h"

#include <memory>
#include <vector>

class THeaderControl;

class THeaderSection
{
public:
    QString Text() const { return text_; }
    void SetText(const QString &v);
    int Width() const { return width_; }
    void SetWidth(int v);
    // Left edge in the control: the widths of the sections before it.
    int Left() const;
    int Right() const { return Left() + width_; }
    int Index() const;

private:
    friend class THeaderSections;
    explicit THeaderSection(THeaderControl *header) : header_(header) { }
    THeaderControl *header_;
    QString text_;
    int width_ = 50;
};

class THeaderSections
{
public:
    int Count() const { return int(sections_.size()); }
    // Raises EListError out of range.
    THeaderSection *Items(int index) const;
    THeaderSection *operator[](int index) const { return Items(index); }
    THeaderSection *Add();
    void Clear();

private:
    friend class THeaderControl;
    friend class THeaderSection;
    explicit THeaderSections(THeaderControl *header) : header_(header) { }
    THeaderControl *header_;
    std::vector<std::unique_ptr<THeaderSection>> sections_;
};

class THeaderControl : public TCustomControl
{
    Q_OBJECT
public:
    explicit THeaderControl(TComponent *owner);
    ~THeaderControl() override;

    THeaderSections *Sections() const { return sections_.get(); }

protected:
    void Paint() override;

private:
    std::unique_ptr<THeaderSections> sections_;
};
