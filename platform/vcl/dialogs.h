// Message boxes, MessageDlg and the file dialogs; all go through the modal driver.
#pragma once

#include "platform/vcl/forms.h"
#include "platform/win/messages.h" // the message box's style word and results

#include <QStringList>
#include <functional>

class QFileDialog;

class TLabel;
class TButton;
class TImage;
class QImage;

// The window of message boxes and MessageDlg: a text, an icon and a row of buttons, each
// button named after its result ("OK", "Cancel", "Yes", "No", ...).
class TMessageForm : public TForm
{
    Q_OBJECT
public:
    explicit TMessageForm(TComponent *owner);
    TLabel *Message() const { return m_message; }
    // The picture left of the message (question, warning, error, information); none without.
    TImage *Icon() const { return m_icon; }
    // The icon of a style word's kind (MB_ICONWARNING, ...; 0 none), and the kind shown.
    void SetIconStyle(unsigned flags);
    unsigned IconStyle() const { return m_iconStyle; }
    TButton *AddButton(const QString &name, const QString &caption, int result);
    void Arrange(int defaultButton);

protected:
    QString ModalText() const override;
    void TextChanged() override;

private:
    TLabel *m_message;
    void SetIcon(const QImage &picture);

    TImage *m_icon = nullptr;
    unsigned m_iconStyle = 0;
    std::vector<TButton *> m_buttons;
};

// A message box with the style word's buttons, in front of `owner` (else of the active
// window); the result is the button code. The buttons speak the application's language.
int ShowMessageBox(
    const QString &text, const QString &caption, unsigned flags, TForm *owner = nullptr);
// The system's message box call; the box is modal to the whole application and stands in front
// of the form whose handle `owner` is, or on which the control of that handle stands (else of
// the active window).
int MessageBoxW(HWND owner, const QString &text, const QString &caption, unsigned type);

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbClose
};
using TMsgDlgButtons = Set<TMsgDlgBtn>;

int MessageDlg(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx = 0);
void ShowMessage(const QString &msg);

namespace vcl {

// Whoever counts what the user has been shown hears of each message box's text as the box
// shows, before its modal loop (in which another message may come); returns the observer it
// replaces.
using MessageShownFn = std::function<void(const QString &text)>;
MessageShownFn SetMessageShown(MessageShownFn observer);
// A box shows this text now: message boxes and MessageDlg say so themselves, boxes of other
// kinds call it.
void MessageShown(const QString &text);

} // namespace vcl

enum TOpenOption {
    ofReadOnly,
    ofOverwritePrompt,
    ofHideReadOnly,
    ofNoChangeDir,
    ofShowHelp,
    ofNoValidate,
    ofAllowMultiSelect,
    ofExtensionDifferent,
    ofPathMustExist,
    ofFileMustExist,
    ofCreatePrompt,
    ofShareAware,
    ofNoReadOnlyReturn,
    ofNoTestFileCreate,
    ofNoNetworkButton,
    ofNoLongNames,
    ofOldStyleDialog,
    ofNoDereferenceLinks,
    ofEnableIncludeNotify,
    ofEnableSizing,
    ofDontAddToRecent,
    ofForceShowHidden
};
using TOpenOptions = Set<TOpenOption>;

class TOpenDialog : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(QString Filter READ Filter WRITE SetFilter)
    Q_PROPERTY(QString InitialDir READ InitialDir WRITE SetInitialDir)
    Q_PROPERTY(QString DefaultExt READ DefaultExt WRITE SetDefaultExt)
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
public:
    explicit TOpenDialog(TComponent *owner);

    QString FileName() const { return m_fileName; }
    void SetFileName(const QString &v) { m_fileName = v; }
    // "Text files (*.txt)|*.txt|All (*.*)|*.*"
    QString Filter() const { return m_filter; }
    void SetFilter(const QString &v) { m_filter = v; }
    int FilterIndex() const { return m_filterIndex; }
    void SetFilterIndex(int v) { m_filterIndex = v; }
    QString InitialDir() const { return m_initialDir; }
    void SetInitialDir(const QString &v) { m_initialDir = v; }
    QString DefaultExt() const { return m_defaultExt; }
    void SetDefaultExt(const QString &v) { m_defaultExt = v; }
    QString Title() const { return m_title; }
    void SetTitle(const QString &v) { m_title = v; }
    TOpenOptions Options() const { return m_options; }
    void SetOptions(TOpenOptions v) { m_options = v; }
    const QStringList &Files() const { return m_files; }

    // True when the user chose a file; FileName and Files then hold it.
    virtual bool Execute();

protected:
    virtual bool saving() const { return false; }

private:
    QString m_fileName;
    QString m_filter;
    int m_filterIndex = 1;
    QString m_initialDir;
    QString m_defaultExt;
    QString m_title;
    TOpenOptions m_options { ofHideReadOnly, ofEnableSizing };
    QStringList m_files;
};

class TSaveDialog : public TOpenDialog
{
    Q_OBJECT
public:
    explicit TSaveDialog(TComponent *owner) : TOpenDialog(owner) { }

protected:
    bool saving() const override { return true; }
};

namespace vcl {

// Shows a prepared file dialog as a modal window of the modal driver (a responder answers it
// under `className` or `name`, seeing `text`); mrOk with the chosen files, or mrCancel.
int RunFileDialog(QFileDialog &dlg, const QString &className, const QString &name,
    QStringList &chosen, const QString &text = QString());

} // namespace vcl
