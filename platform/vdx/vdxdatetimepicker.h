// The date editor: an edit holding a date, a date and time, or a month, with a drop-down
// calendar. Value 0 is an empty editor (no date). A typed text becomes the value when the
// editor is left or Enter is pressed. An editor that may be empty offers "no date" in its
// drop-down as well.
#pragma once

#include "platform/rtl/datetime.h"
#include "platform/vcl/controls.h"
#include "platform/vdx/vdxcontrols.h"

#include <QPointer>

class QLineEdit;

// What the editor picks. Month kind shows and picks whole months.
enum TVDXDateKind { dkDate = 0, dkMonth = 1, dkDateTime = 2 };
// The calendar's view: days or months.
enum TVDXDateView { dvDay = 0, dvMonth = 1 };

class TVDXDateTimePickerEdit : public TWinControl
{
    Q_OBJECT
    Q_PROPERTY(double Date READ dateValue WRITE setDateValue)
    Q_PROPERTY(double DateTime READ dateTimeValue WRITE setDateTimeValue)
    Q_PROPERTY(int Kind READ Kind WRITE SetKindValue)
    Q_PROPERTY(int View READ View WRITE SetViewValue)
    Q_PROPERTY(bool ShowHintInside READ ShowHintInside WRITE SetShowHintInside)
    Q_PROPERTY(int Wymagany READ Wymagany WRITE SetWymagany)
    Q_PROPERTY(bool AllowEmpty READ AllowEmpty WRITE SetAllowEmpty)
    Q_PROPERTY(TVDXBoundLabel *BoundLabel READ BoundLabel)
    Q_PROPERTY(QString EditText READ EditText)
public:
    explicit TVDXDateTimePickerEdit(TComponent *owner);
    ~TVDXDateTimePickerEdit() override;

    // The caption standing beside the editor, made on first use.
    TVDXBoundLabel *BoundLabel() const;

    // The whole day of the value; 0 when empty.
    TDateTime Date() const;
    // The day only (time dropped), except in date-time kind, which keeps the time of day.
    void SetDate(TDateTime value);
    TDateTime DateTime() const { return m_value; }
    void SetDateTime(TDateTime value);
    bool IsEmpty() const { return int(m_value.Val) == 0; }

    TVDXDateKind Kind() const { return m_kind; }
    void SetKind(TVDXDateKind kind);
    TVDXDateView View() const { return m_view; }
    // The month view also makes the editor pick months; the day view returns it to days.
    void SetView(TVDXDateView view);

    // The text as the editor shows it for a value in its current kind.
    QString FormatValue(TDateTime value) const;
    QString EditText() const;
    // The user is typing: the text was changed since the value was last shown.
    bool Editing() const { return m_editing; }
    // A typed text waits to be taken as the value (it differs from the value's text).
    bool HasPendingText() const;
    // Takes the typed text as the value; an empty text empties the editor. False (value
    // unchanged, text shown again) when the text is no date.
    bool CommitText();

    bool DroppedDown() const;
    void DropDown();
    void CloseUp();
    // The calendar of the open drop-down, or null.
    QWidget *DropDownWidget() const { return m_popup.data(); }

    bool ShowHintInside() const { return m_showHintInside; }
    void SetShowHintInside(bool v);
    QString HintInside() const;
    int Wymagany() const { return m_wymagany; }
    void SetWymagany(int v) { m_wymagany = v; }
    // Whether the field may be left without a date; only then does the drop-down offer it.
    bool AllowEmpty() const { return m_allowEmpty; }
    void SetAllowEmpty(bool v) { m_allowEmpty = v; }
    // The caption of the drop-down's "no date", in the user's language; one for the process.
    static QString NoDateCaption();
    static void SetNoDateCaption(const QString &caption);

    TNotifyEvent OnChange;
    TNotifyEvent OnCloseUp;
    TNotifyEvent OnDropDown;

protected:
    bool WidgetEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool ColorsTextArea() const override { return true; }

private:
    double dateValue() const { return Date().Val; }
    void setDateValue(double v) { SetDate(TDateTime(v)); }
    double dateTimeValue() const { return m_value.Val; }
    void setDateTimeValue(double v) { SetDateTime(TDateTime(v)); }
    void SetKindValue(int v) { SetKind(TVDXDateKind(v)); }
    void SetViewValue(int v) { SetView(TVDXDateView(v)); }
    QLineEdit *edit() const;
    void showValue();
    void picked(TDateTime date);
    bool parse(const QString &text, TDateTime &value) const;
    bool acceptsTyped(QChar ch) const;
    void applyHintInside();

    TDateTime m_value;
    TVDXDateKind m_kind = dkDate;
    TVDXDateView m_view = dvDay;
    bool m_editing = false;
    bool m_showing = false;
    bool m_showHintInside = true;
    bool m_allowEmpty = true;
    bool m_inDropDown = false; // the focus went to the drop-down
    int m_wymagany = 0;
    mutable TVDXBoundLabel *m_boundLabel = nullptr;
    QPointer<QWidget> m_popup;
};
