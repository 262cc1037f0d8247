// Forms, frames, the scroll box, the application object and the screen.
#pragma once

#include "platform/vcl/controls.h"
#include "platform/vcl/menus.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class QMdiArea;
class QMdiSubWindow;
class QMenuBar;
class QScrollArea;

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrClose = 8;
constexpr TModalResult mrHelp = 9;
constexpr TModalResult mrTryAgain = 10;
constexpr TModalResult mrContinue = 11;
constexpr TModalResult mrAll = 12;
constexpr TModalResult mrNoToAll = 13;
constexpr TModalResult mrYesToAll = 14;

enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = Set<TBorderIcon>;
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };

using TCloseEvent = std::function<void(TObject *Sender, TCloseAction &Action)>;
using TCloseQueryEvent = std::function<void(TObject *Sender, bool &CanClose)>;

// The original's scrolling window base: frames and scroll boxes.
class TScrollBox : public TWinControl
{
    Q_OBJECT
public:
    explicit TScrollBox(TComponent *owner);
    QWidget *ClientWidget() const override { return m_content; }
    int ClientWidth() const override;
    int ClientHeight() const override;

protected:
    void AlignControls(TRect &rect) override;

private:
    QScrollArea *m_area;
    QWidget *m_content;
};

class TFrame : public TWinControl
{
    Q_OBJECT
public:
    explicit TFrame(TComponent *owner);
};

class TForm : public TWinControl
{
    Q_OBJECT
    Q_PROPERTY(int FormStyle READ formStyleValue WRITE setFormStyleValue)
    Q_PROPERTY(int BorderStyle READ borderStyleValue WRITE setBorderStyleValue)
    Q_PROPERTY(int Position READ positionValue WRITE setPositionValue)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
    Q_PROPERTY(bool AlphaBlend READ AlphaBlend WRITE SetAlphaBlend)
    Q_PROPERTY(int AlphaBlendValue READ AlphaBlendValue WRITE SetAlphaBlendValue)
    Q_PROPERTY(bool DoubleBuffered READ DoubleBuffered WRITE SetDoubleBuffered)
    Q_PROPERTY(bool KeyPreview READ KeyPreview WRITE SetKeyPreview)
public:
    explicit TForm(TComponent *owner);
    ~TForm() override;

    QWidget *ClientWidget() const override { return m_client; }
    int ClientWidth() const override;
    int ClientHeight() const override;
    TRect AlignRect() const override;
    void SetParent(TWinControl *parent) override;
    void SetVisible(bool v) override;

    TFormStyle FormStyle() const { return m_formStyle; }
    void SetFormStyle(TFormStyle v);
    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle v);
    TBorderIcons BorderIcons() const { return m_borderIcons; }
    void SetBorderIcons(TBorderIcons v);
    TPosition Position() const { return m_position; }
    void SetPosition(TPosition v) { m_position = v; }
    TWindowState WindowState() const { return m_windowState; }
    void SetWindowState(TWindowState v);
    TModalResult ModalResult() const { return m_modalResult; }
    void SetModalResult(TModalResult v);
    bool AlphaBlend() const { return m_alphaBlend; }
    void SetAlphaBlend(bool v);
    int AlphaBlendValue() const { return m_alphaBlendValue; }
    void SetAlphaBlendValue(int v);
    bool DoubleBuffered() const { return m_doubleBuffered; }
    void SetDoubleBuffered(bool v) { m_doubleBuffered = v; }
    bool KeyPreview() const { return m_keyPreview; }
    void SetKeyPreview(bool v);
    TMainMenu *Menu() const { return m_menu; }
    void SetMenu(TMainMenu *menu);
    TWinControl *ActiveControl() const;
    void SetActiveControl(TWinControl *control);
    bool Active() const;

    // The host's MDI area, for a form of style fsMDIForm.
    QMdiArea *MdiArea() const { return m_mdiArea; }
    int MDIChildCount() const;
    TForm *MDIChildren(int index) const;

    void SetBounds(int left, int top, int width, int height) override;

    void Show();
    void Hide() { SetVisible(false); }
    // The window a modal showing stands in front of; without one, the active window.
    TForm *PopupParent() const { return m_popupParent; }
    void SetPopupParent(TForm *form) { m_popupParent = form; }
    TModalResult ShowModal();
    void Close();
    bool CloseQuery();
    // Frees the form once the events now pending have been handled.
    void Release();
    void BringToFront();

    void AfterConstruction() override;
    void BeforeDestruction() override;

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TCloseQueryEvent OnCloseQuery;
    TCloseEvent OnClose;
    TNotifyEvent OnDestroy;

    // Enter or Esc that the control with the keyboard (`focused`, inside the form) leaves to
    // the form, before any key handler hears it: Enter presses the focused button, else the
    // default button; Esc presses the cancel button. True when the key was used. A form with
    // other buttons than TButton answers them here itself.
    virtual bool DialogKey(TWinControl *focused, uint16_t key, TShiftState shift);

protected:
    void WndProc(TMessage &message) override;
    bool WidgetEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool PaintsBackground() const override { return true; }
    void EnabledChanged() override;
    void AlignControls(TRect &rect) override;
    void applyGeometry() override;
    // What a responder reads as the window's text (a message box's message).
    virtual QString ModalText() const { return QString(); }
    virtual void DoClose(TCloseAction &action);
    virtual void DoShow();
    virtual void DoHide();

private:
    friend class TScreen;
    int formStyleValue() const { return m_formStyle; }
    void setFormStyleValue(int v) { SetFormStyle(static_cast<TFormStyle>(v)); }
    int borderStyleValue() const { return m_borderStyle; }
    void setBorderStyleValue(int v) { SetBorderStyle(static_cast<TFormBorderStyle>(v)); }
    int positionValue() const { return m_position; }
    void setPositionValue(int v) { m_position = static_cast<TPosition>(v); }
    bool topLevel() const { return !Parent() && m_formStyle != fsMDIChild; }
    void applyWindowFlags();
    bool userSizeable() const;
    void releaseFixedSize();
    void applyPosition();
    void layoutClient();
    void closeModal();
    QWidget *frameWidget() const;
    int menuHeight() const;
    bool keyPreviewEvent(QObject *watched, QEvent *event);
    bool followChildFrame();
    bool isPreviewedKey(QEvent *event, QWidget *receiver) const;

    QWidget *m_client;
    QMenuBar *m_menuBar = nullptr;
    QPointer<TMainMenu> m_menu;
    QPointer<TForm> m_popupParent;
    QMdiArea *m_mdiArea = nullptr;
    QPointer<QMdiSubWindow> m_mdiSub;
    TFormStyle m_formStyle = fsNormal;
    TFormBorderStyle m_borderStyle = bsSizeable;
    TBorderIcons m_borderIcons { biSystemMenu, biMinimize, biMaximize };
    TPosition m_position = poDefaultPosOnly;
    TWindowState m_windowState = wsNormal;
    TModalResult m_modalResult = mrNone;
    bool m_modal = false;
    bool m_modalForced = false;
    bool m_positioned = false;
    bool m_alphaBlend = false;
    int m_alphaBlendValue = 255;
    bool m_doubleBuffered = false;
    bool m_keyPreview = false;
    bool m_created = false;
    QRect m_restoreBounds; // a maximised child window's bounds once restored
    bool m_applyingFrame = false;
    bool m_closeQuery = false; // a close question is open
    bool m_closing = false; // Close runs
    bool m_released = false; // freed once the pending events have run
    std::unique_ptr<QObject> m_keyPreviewFilter;
    struct PreviewedKey
    {
        const QEvent *event = nullptr;
        quint64 timestamp = 0;
        QPointer<QWidget> receiver;
    } m_previewedKey;
    QPointer<QWidget> m_activeControl;
    QPointer<QWidget> m_focusWhileDisabled; // the window's focus inside the form when disabled
};

// The name a form made at run time takes from its design: the designed name when its owner holds
// no other component of that name, else that name with "_1", "_2", ... as forms read from their
// design are named.
QString UniqueFormName(const TComponent *owner, const QString &name);

using TExceptionEvent = std::function<void(TObject *Sender, Exception *E)>;

class QTranslator;

class TApplication : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
public:
    explicit TApplication(TComponent *owner);
    ~TApplication() override;

    // The running program's full path, inside the program folder of the runtime (which tests
    // point at their own host folder).
    QString ExeName() const;
    QString Title() const;
    void SetTitle(const QString &title);
    TForm *MainForm() const { return m_mainForm; }
    // The first form made through CreateForm becomes the main form, as in the original; a
    // host that builds its main form otherwise names it here.
    void SetMainForm(TForm *form) { m_mainForm = form; }
    template <class T>
    T *CreateForm()
    {
        T *form = vcl::Create<T>(this);
        if (!m_mainForm)
            m_mainForm = form;
        return form;
    }
    // The application's own hidden window.
    HWND Handle();
    bool Terminated() const { return m_terminated; }
    void Terminate();
    void ProcessMessages();
    // Runs the message loop until Terminate (or the main form closes).
    void Run();
    // Shows an exception's message in a box, or hands it to OnException.
    void ShowException(const Exception *e);
    // Called where an exception was caught (the event loop catches what handlers let out): an
    // EAbort goes silently, an Exception goes to OnException or is shown, any other exception
    // is shown as a general error with its own text in debug.log. On another thread the UI
    // thread takes it over.
    void HandleException(TObject *sender);
    static QString UnexpectedErrorText();
    // A message box with the given style word; returns the button code (IDOK 1, ...).
    int MessageBox(const QString &text, const QString &caption, unsigned flags = 0);
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool v) { m_showHint = v; }
    // The user's language ("pl", "en", ...) for what Qt itself shows (file dialogs, their
    // questions, standard buttons): installs Qt's translations of that language. False when
    // they are not installed; English needs none.
    bool UseLanguage(const QString &languageCode);
    QString Language() const { return m_language; }

    // Steps the program takes when it ends without closing its main window (through
    // rtl::hooks::endProcess, or a program that ends itself at once and calls RunEndSteps): the
    // latest added first, each once. AddEndStep returns the key that RemoveEndStep takes.
    int AddEndStep(std::function<void()> step);
    void RemoveEndStep(int key);
    void RunEndSteps();

    TExceptionEvent OnException;

private:
    void showHandled(TObject *sender, Exception &e);
    static void logUnexpected(const QString &text);

    QString m_title;
    QString m_language;
    std::unique_ptr<QTranslator> m_qtTranslator;
    QPointer<TForm> m_mainForm;
    bool m_terminated = false;
    bool m_showHint = true;
    bool m_showingException = false;
    HWND m_handle = nullptr;
    std::mutex m_endStepsMutex;
    std::vector<std::pair<int, std::function<void()>>> m_endSteps;
    int m_lastEndStep = 0;
};

class TScreen : public TComponent
{
    Q_OBJECT
public:
    explicit TScreen(TComponent *owner);
    ~TScreen() override;

    TCursor Cursor() const { return m_cursor; }
    void SetCursor(TCursor v);
    int Width() const;
    int Height() const;
    // The primary screen less the desktop's panels.
    TRect WorkAreaRect() const;
    int PixelsPerInch() const { return 96; }
    int FormCount() const { return static_cast<int>(m_forms.size()); }
    TForm *Forms(int index) const { return m_forms.at(index); }
    TForm *ActiveForm() const;

private:
    friend class TForm;
    void addForm(TForm *form);
    void removeForm(TForm *form);
    void formActivated(TForm *form);

    TCursor m_cursor = crDefault;
    std::vector<TForm *> m_forms;
    QPointer<TForm> m_lastActive;
};

extern TApplication *Application;
extern TScreen *Screen;
