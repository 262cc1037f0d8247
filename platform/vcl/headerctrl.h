// The header control: a row of sections side by side, each with a text and a width.
#pragma once

#include "platform/vcl/controls.h"

#include <memory>
#include <vector>

class THeaderControl;

class THeaderSection
{
public:
    QString Text() const { return m_text; }
    void SetText(const QString &v);
    int Width() const { return m_width; }
    void SetWidth(int v);
    // Left edge in the control: the widths of the sections before it.
    int Left() const;
    int Right() const { return Left() + m_width; }
    int Index() const;

private:
    friend class THeaderSections;
    explicit THeaderSection(THeaderControl *header)
        : m_header(header)
    { }
    THeaderControl *m_header;
    QString m_text;
    int m_width = 50;
};

class THeaderSections
{
public:
    int Count() const { return int(m_sections.size()); }
    // Raises EListError out of range.
    THeaderSection *Items(int index) const;
    THeaderSection *operator[](int index) const { return Items(index); }
    THeaderSection *Add();
    void Clear();

private:
    friend class THeaderControl;
    friend class THeaderSection;
    explicit THeaderSections(THeaderControl *header)
        : m_header(header)
    { }
    THeaderControl *m_header;
    std::vector<std::unique_ptr<THeaderSection>> m_sections;
};

class THeaderControl : public TCustomControl
{
    Q_OBJECT
public:
    explicit THeaderControl(TComponent *owner);
    ~THeaderControl() override;

    THeaderSections *Sections() const { return m_sections.get(); }

protected:
    void Paint() override;

private:
    std::unique_ptr<THeaderSections> m_sections;
};
