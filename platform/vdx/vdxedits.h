// The component package's edit controls: edit, memo, combo boxes and the colour button. The
// edits can show their hint inside while they are empty (ShowHintInside) and carry the
// published "Wymagany" mark (1 required, 3 holding an entry the control rejects).
#pragma once

#include "platform/vcl/stdctrls.h"
#include "platform/vdx/vdxcontrols.h"

class TVDXEdit : public TEdit
{
    Q_OBJECT
    Q_PROPERTY(bool ShowHintInside READ ShowHintInside WRITE SetShowHintInside)
    Q_PROPERTY(int Wymagany READ Wymagany WRITE SetWymagany)
    Q_PROPERTY(TVDXBoundLabel *BoundLabel READ BoundLabel)
public:
    explicit TVDXEdit(TComponent *owner);

    bool ShowHintInside() const { return m_showHintInside; }
    void SetShowHintInside(bool v);
    int Wymagany() const { return m_wymagany; }
    void SetWymagany(int v) { m_wymagany = v; }
    // The text shown inside the empty edit (the hint while ShowHintInside is on).
    QString HintInside() const;
    // The label that names the edit beside it, made when first asked for.
    TVDXBoundLabel *BoundLabel() const;

protected:
    bool WidgetEvent(QEvent *event) override;

private:
    void applyHintInside();
    bool m_showHintInside = true;
    int m_wymagany = 0;
    mutable TVDXBoundLabel *m_boundLabel = nullptr;
};

class TVDXMemo : public TMemo
{
    Q_OBJECT
    Q_PROPERTY(bool ShowHintInside READ ShowHintInside WRITE SetShowHintInside)
    Q_PROPERTY(int Wymagany READ Wymagany WRITE SetWymagany)
public:
    explicit TVDXMemo(TComponent *owner);

    bool ShowHintInside() const { return m_showHintInside; }
    void SetShowHintInside(bool v);
    int Wymagany() const { return m_wymagany; }
    void SetWymagany(int v) { m_wymagany = v; }
    QString HintInside() const;

protected:
    bool WidgetEvent(QEvent *event) override;

private:
    void applyHintInside();
    bool m_showHintInside = true;
    int m_wymagany = 0;
};

class TVDXComboBox : public TComboBox
{
    Q_OBJECT
    Q_PROPERTY(bool ShowHintInside READ ShowHintInside WRITE SetShowHintInside)
    Q_PROPERTY(int Wymagany READ Wymagany WRITE SetWymagany)
public:
    explicit TVDXComboBox(TComponent *owner);

    bool ShowHintInside() const { return m_showHintInside; }
    void SetShowHintInside(bool v);
    int Wymagany() const { return m_wymagany; }
    void SetWymagany(int v) { m_wymagany = v; }
    QString HintInside() const;
    // Opens or closes the drop-down list.
    void SetDroppedDown(bool v);

    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;

protected:
    bool WidgetEvent(QEvent *event) override;

private:
    void applyHintInside();
    bool m_showHintInside = true;
    int m_wymagany = 0;
};

// The combo box whose items carry objects (a separate class of the package).
class TVDXComboBoxnew : public TComboBox
{
    Q_OBJECT
    Q_PROPERTY(bool ShowHintInside READ ShowHintInside WRITE SetShowHintInside)
    Q_PROPERTY(int Wymagany READ Wymagany WRITE SetWymagany)
    Q_PROPERTY(TVDXBoundLabel *BoundLabel READ BoundLabel)
public:
    explicit TVDXComboBoxnew(TComponent *owner);

    // The caption standing beside the combo box, made on first use.
    TVDXBoundLabel *BoundLabel() const;

    bool ShowHintInside() const { return m_showHintInside; }
    void SetShowHintInside(bool v);
    int Wymagany() const { return m_wymagany; }
    void SetWymagany(int v) { m_wymagany = v; }
    QString HintInside() const;

protected:
    bool WidgetEvent(QEvent *event) override;

private:
    void applyHintInside();
    bool m_showHintInside = true;
    int m_wymagany = 0;
    mutable TVDXBoundLabel *m_boundLabel = nullptr;
};

// A flat button whose colours come from a colour style (0 plain, 1 light, 2 accent).
class TVDXColorButton : public TButton
{
    Q_OBJECT
    Q_PROPERTY(int ColorStyle READ ColorStyle WRITE SetColorStyle)
public:
    explicit TVDXColorButton(TComponent *owner);

    int ColorStyle() const { return m_colorStyle; }
    void SetColorStyle(int v);
    // Face and text colour of the current style.
    TColor FaceColor() const;
    TColor TextColor() const;

private:
    void applyStyle();
    int m_colorStyle = 0;
};
