/*
 * Builds message boxes and file dialogs and runs them modally, handing back the user's answer as a
 * result code or as chosen files. Both message calls fill a TMessageForm in the same order: text,
 * icon, buttons, then Arrange, which needs the finished parts to measure. They report the text to
 * the observer just before ShowModal blocks. File dialogs go another way: TOpenDialog::Execute
 * prepares a QFileDialog, and RunFileDialog ties it to the modal driver through callbacks. State
 * shared between calls is the observer, kept under a mutex, and the last folder a file was chosen
 * in.
 */
#include "platform/vcl/dialogs.h"

#include "platform/rtl/language_names.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/modal.h"
#include "platform/vcl/stdctrls.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <algorithm>
#include <mutex>
#include <utility>

namespace {

// Lets a smart pointer own a form made by vcl::Create, so that it goes back through vcl::Free on
// each way out of a function, an exception included.
struct FreeForm
{
    void operator()(TForm *form) const { vcl::Free(form); }
};
using FormPtr = std::unique_ptr<TMessageForm, FreeForm>;

// One button to add: `name` becomes the component's name, `caption` the text the user reads,
// `result` the code the box returns when it is pressed.
struct ButtonDef
{
    const char *name;
    QString caption;
    int result;
};

// Guards messageShown. It is held just long enough to swap or copy the function, not while the
// function runs.
std::mutex messageShownMutex;
vcl::MessageShownFn messageShown;

QImage StandardIcon(QStyle::StandardPixmap which)
{
    // A style without such an icon gives a null image, which SetIcon takes as "leave the icon
    // alone".
    const QIcon icon = QApplication::style()->standardIcon(which);
    return icon.isNull() ? QImage() : icon.pixmap(32, 32).toImage();
}

// The icon a message box's style word asks for.
QImage IconOfStyle(unsigned flags)
{
    // The second hex digit of the style word holds the icon kind. MB_YESNO | MB_ICONWARNING is
    // 0x34, and 0x34 & 0xF0 leaves 0x30, the warning.
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        return StandardIcon(QStyle::SP_MessageBoxCritical);
    case MB_ICONQUESTION:
        return StandardIcon(QStyle::SP_MessageBoxQuestion);
    case MB_ICONWARNING:
        return StandardIcon(QStyle::SP_MessageBoxWarning);
    case MB_ICONINFORMATION:
        return StandardIcon(QStyle::SP_MessageBoxInformation);
    default:
        return QImage();
    }
}

// A standard button's caption: the system's Polish one for a Polish user, else the toolkit's
// own in the user's language.
QString buttonText(QDialogButtonBox::StandardButton button, const char *polish)
{
    // Without an Application the language counts as empty.
    if (IsPolishLanguage(Application ? Application->Language() : QString()))
        return QString::fromUtf8(polish);
    // The button belongs to this temporary box and dies with it; its text is returned by value, so
    // it outlives both.
    QDialogButtonBox box;
    return box.addButton(button)->text();
}

} // namespace

// ---- TMessageForm

TMessageForm::TMessageForm(TComponent *owner) : TForm(owner)
{
    SetBorderStyle(bsDialog);
    SetBorderIcons(TBorderIcons{biSystemMenu});
    SetPosition(poScreenCenter);
    m_message = new TLabel(this);
    m_message->SetName(QStringLiteral("Message"));
    m_message->SetParent(this);
    m_message->SetLeft(16);
    m_message->SetTop(16);
    // Run once here so that a box which never gets a caption still has the blank title set below.
    TextChanged();
}

void TMessageForm::TextChanged()
{
    TForm::TextChanged();
    // A window system shows the program's name for an empty title; a box without a caption
    // shows none.
    if (Caption().isEmpty() && Widget())
        Widget()->setWindowTitle(QStringLiteral(" "));
}

void TMessageForm::SetIcon(const QImage &picture)
{
    if (picture.isNull())
        return;
    // The image control is made for the first picture and reused for later ones, so a box without
    // an icon has no such component and Icon() stays null.
    if (!m_icon) {
        m_icon = new TImage(this);
        m_icon->SetName(QStringLiteral("Image"));
        m_icon->SetParent(this);
        m_icon->SetBounds(16, 16, 32, 32);
        m_icon->SetCenter(true);
    }
    TPngImage png;
    png.SetImage(picture);
    m_icon->Picture()->SetGraphic(&png);
    // Moves the text clear of the icon: 16 + 32 + 16 puts it at 64 instead of 16.
    m_message->SetLeft(m_icon->Left() + m_icon->Width() + 16);
}

void TMessageForm::SetIconStyle(unsigned flags)
{
    // A style with no icon kind changes nothing: an icon set earlier stays, and so does
    // m_iconStyle, which thus keeps matching the picture shown.
    const QImage picture = IconOfStyle(flags);
    if (picture.isNull())
        return;
    SetIcon(picture);
    m_iconStyle = flags & 0xF0;
}

// The order of the calls matters: it is the order of the buttons from left to right, and the index
// that Arrange's `defaultButton` counts by. The form owns the button; m_buttons merely refers to
// it.
TButton *TMessageForm::AddButton(const QString &name, const QString &caption, int result)
{
    auto *b = new TButton(this);
    b->SetName(name);
    b->SetCaption(caption);
    b->SetModalResult(result);
    b->SetParent(this);
    m_buttons.push_back(b);
    return b;
}

// Sizes the window around its content and lays the buttons out in a centred row. Call it after the
// text, the icon and all buttons are set, since it reads their sizes; a button added later would
// be neither placed nor considered for Enter and Esc.
void TMessageForm::Arrange(int defaultButton)
{
    const int gap = 8;
    int buttonsWidth = 0;
    for (TButton *b : m_buttons)
        buttonsWidth += b->Width() + gap;
    // A short message stands level with the middle of the icon.
    if (m_icon && m_message->Height() < m_icon->Height())
        m_message->SetTop(m_icon->Top() + (m_icon->Height() - m_message->Height()) / 2);
    // The lower edge of the text or the icon, whichever reaches further down, so that a one-line
    // message does not let the buttons run into the icon.
    const int textBottom = std::max(
        m_message->Top() + m_message->Height(), m_icon ? m_icon->Top() + m_icon->Height() : 0);
    const int width
        = std::max({ m_message->Left() + m_message->Width() + 16, buttonsWidth + 24, 200 });
    const int top = textBottom + 16;
    int buttonHeight = 25;
    for (TButton *b : m_buttons)
        buttonHeight = std::max(buttonHeight, b->Height());
    SetClientWidth(width);
    SetClientHeight(top + buttonHeight + 12);
    // buttonsWidth counts a gap after the last button too, so one gap is given back before
    // halving. Two buttons 75 wide make 166; in a window 200 wide the row starts at (200 - 166 +
    // 8) / 2 = 21 and ends at 179, leaving 21 on both sides.
    int left = (width - buttonsWidth + gap) / 2;
    // Esc answers Cancel, else No; a box with one button alone is left with Esc as well.
    int cancelResult = m_buttons.size() == 1 ? m_buttons.front()->ModalResult() : mrNone;
    // A later match overwrites an earlier one, so mrCancel must come last to win over mrNo.
    // ShowMessageBox gives its buttons IDNO and IDCANCEL, so the search relies on those being the
    // same numbers as mrNo and mrCancel.
    for (int result : { mrNo, mrCancel })
        for (const TButton *b : m_buttons)
            if (b->ModalResult() == result)
                cancelResult = result;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        TButton *b = m_buttons[i];
        b->SetBounds(left, top, b->Width(), b->Height());
        left += b->Width() + gap;
        // An index beyond the last button matches none: no button becomes the default, and the
        // keyboard focus is not set here.
        b->SetDefault(static_cast<int>(i) == defaultButton);
        b->SetCancel(cancelResult != mrNone && b->ModalResult() == cancelResult);
        // The keyboard starts on the default button, so Enter answers with it.
        if (b->Default())
            SetActiveControl(b);
    }
}

QString TMessageForm::ModalText() const
{
    return m_message->Caption();
}

// Reads three separate fields of the style word: the lowest hex digit picks the buttons, the next
// the icon, the third the default button. 0x124, for instance, is Yes and No, a question mark, and
// index 1, so Enter answers No.
int ShowMessageBox(const QString &text, const QString &caption, unsigned flags, TForm *owner)
{
    // The form has no owner component; FormPtr alone frees it when the function returns.
    FormPtr form(vcl::Create<TMessageForm>(nullptr));
    form->SetName(QStringLiteral("MessageBox"));
    form->SetCaption(caption);
    form->Message()->SetCaption(text);
    form->SetIconStyle(flags);
    form->SetPopupParent(owner);
    if (flags & MB_TOPMOST)
        form->SetFormStyle(fsStayOnTop);

    const ButtonDef ok { "OK", buttonText(QDialogButtonBox::Ok, "OK"), IDOK };
    const ButtonDef cancel { "Cancel", buttonText(QDialogButtonBox::Cancel, "Anuluj"), IDCANCEL };
    const ButtonDef yes { "Yes", buttonText(QDialogButtonBox::Yes, "&Tak"), IDYES };
    const ButtonDef no { "No", buttonText(QDialogButtonBox::No, "&Nie"), IDNO };
    const ButtonDef abort { "Abort", buttonText(QDialogButtonBox::Abort, "&Przerwij"), IDABORT };
    const ButtonDef retry { "Retry", buttonText(QDialogButtonBox::Retry, "&Ponów próbę"), IDRETRY };
    const ButtonDef ignore { "Ignore", buttonText(QDialogButtonBox::Ignore, "&Ignoruj"), IDIGNORE };
    std::vector<ButtonDef> defs;
    // A button set not listed here falls back to a single OK, so the box can still be answered.
    switch (flags & 0xF) {
    case MB_OKCANCEL: defs = {ok, cancel}; break;
    case MB_ABORTRETRYIGNORE: defs = {abort, retry, ignore}; break;
    case MB_YESNOCANCEL: defs = {yes, no, cancel}; break;
    case MB_YESNO: defs = {yes, no}; break;
    case MB_RETRYCANCEL: defs = {retry, cancel}; break;
    default: defs = {ok}; break;
    }
    bool hasCancel = false;
    for (const ButtonDef &d : defs) {
        form->AddButton(QString::fromLatin1(d.name), d.caption, d.result);
        hasCancel = hasCancel || d.result == IDCANCEL;
    }
    // The field counts from 0, as Arrange does: MB_DEFBUTTON2 is 0x100, which gives index 1.
    form->Arrange(static_cast<int>((flags >> 8) & 0xF));
    vcl::MessageShown(text);
    int result = form->ShowModal();
    // Closing a box that has only OK answers OK.
    if (result == IDCANCEL && !hasCancel && defs.size() == 1)
        result = IDOK;
    return result;
}

namespace {

// The control of that handle among `parent` and everything on it; null when none has it.
TWinControl *ControlWithHandle(TWinControl *parent, HWND handle)
{
    // HandleAllocated is asked first so that searching does not ask for the handle of a control
    // that has none yet.
    if (parent->HandleAllocated() && parent->Handle() == handle)
        return parent;
    // Searches depth first. Children that are not a TWinControl have no handle of their own and
    // are skipped by the cast.
    for (int i = 0; i < parent->ControlCount(); ++i)
        if (auto *child = qobject_cast<TWinControl *>(parent->Controls(i)))
            if (TWinControl *found = ControlWithHandle(child, handle))
                return found;
    return nullptr;
}

// The form a handle's control stands on: a frame's or an edit's handle asks for its window.
TForm *FormOfHandle(HWND handle)
{
    // A null handle or a missing Screen ends the loop before it starts. A handle found on no form
    // gives null as well, and the box then has no particular owner.
    for (int i = 0; handle && Screen && i < Screen->FormCount(); ++i)
        if (TWinControl *found = ControlWithHandle(Screen->Forms(i), handle)) {
            TForm *form = GetParentForm(found);
            return form ? form : Screen->Forms(i);
        }
    return nullptr;
}

} // namespace

int MessageBoxW(HWND owner, const QString &text, const QString &caption, unsigned type)
{
    return ShowMessageBox(text, caption, type, FormOfHandle(owner));
}

int MessageDlg(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx)
{
    Q_UNUSED(helpCtx);
    FormPtr form(vcl::Create<TMessageForm>(nullptr));
    // These two tables and iconOfType below are indexed by TMsgDlgType, so their entries must keep
    // the order of that enum. A null caption stands for the program's own title, a zero icon for
    // none.
    static const char *const names[] = {"Warning", "Error", "Information", "Confirmation",
                                        "Custom"};
    static const char *const captions[] = {"Ostrzeżenie", "Błąd", "Informacja", "Potwierdzenie",
                                           nullptr};
    form->SetName(QString::fromLatin1(names[type]));
    form->SetCaption(captions[type] ? QString::fromUtf8(captions[type]) : Application->Title());
    form->Message()->SetCaption(msg);
    static const unsigned iconOfType[]
        = { MB_ICONWARNING, MB_ICONERROR, MB_ICONINFORMATION, MB_ICONQUESTION, 0 };
    form->SetIconStyle(iconOfType[type]);

    // Indexed by TMsgDlgBtn: entry 0 answers for mbYes, entry 11 for mbClose. A value added to the
    // enum needs its row at the same place here, and the loop below its new end.
    const ButtonDef defs[] = {
            {"Yes", QStringLiteral("&Tak"), mrYes},
            {"No", QStringLiteral("&Nie"), mrNo},
            {"OK", QStringLiteral("OK"), mrOk},
            {"Cancel", QStringLiteral("Anuluj"), mrCancel},
            {"Abort", QStringLiteral("&Przerwij"), mrAbort},
            {"Retry", QStringLiteral("&Ponów"), mrRetry},
            {"Ignore", QStringLiteral("&Ignoruj"), mrIgnore},
            {"All", QStringLiteral("&Wszystkie"), mrAll},
            {"NoToAll", QStringLiteral("N&ie dla wszystkich"), mrNoToAll},
            {"YesToAll", QStringLiteral("T&ak dla wszystkich"), mrYesToAll},
            {"Help", QStringLiteral("&Pomoc"), mrHelp},
            {"Close", QStringLiteral("&Zamknij"), mrClose},
    };
    // The buttons appear in the order of the enum, whatever order the caller wrote them in: a set
    // of mbCancel and mbYes shows Yes, then Cancel.
    for (int b = mbYes; b <= mbClose; ++b)
        if (buttons.Contains(static_cast<TMsgDlgBtn>(b)))
            form->AddButton(QString::fromLatin1(defs[b].name), defs[b].caption, defs[b].result);
    // The leftmost button is the default, so Enter answers Yes wherever mbYes is in the set.
    form->Arrange(0);
    vcl::MessageShown(msg);
    return form->ShowModal();
}

void ShowMessage(const QString &msg)
{
    // The custom kind shows no icon and takes the program's title as its caption.
    MessageDlg(msg, mtCustom, TMsgDlgButtons{mbOK});
}

// Handing back the old observer lets a caller put it back when it is done, or call it from its
// own.
vcl::MessageShownFn vcl::SetMessageShown(MessageShownFn observer)
{
    std::lock_guard lock(messageShownMutex);
    return std::exchange(messageShown, std::move(observer));
}

void vcl::MessageShown(const QString &text)
{
    // The observer is copied under the lock and called without it, so it may itself show a message
    // or replace the observer without a deadlock. The price is that an observer just replaced may
    // still be called once by another thread that copied it before.
    MessageShownFn observer;
    {
        std::lock_guard lock(messageShownMutex);
        observer = messageShown;
    }
    if (observer)
        observer(text);
}

// ---- file dialogs

namespace {

// "Text (*.txt)|*.txt|All|*.*" as pairs of a description and its patterns ("*.txt").
struct FilterEntry
{
    QString description;
    QString patterns;
};

// A last part without a partner is dropped: "Text|*.txt;*.csv|All" gives one entry, "Text" with
// "*.txt *.csv". Semicolons become spaces because Qt separates patterns by spaces, and
// simplified() removes the doubled ones that "; " would leave.
std::vector<FilterEntry> filterEntries(const QString &filter)
{
    std::vector<FilterEntry> out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out.push_back({ parts.at(i), patterns.simplified() });
    }
    return out;
}

// Qt's name filter of an entry. Qt reads the patterns from the bracket at the end, so a
// description that already shows its patterns there ("Plik CSV (*.csv)") gets them once.
QString nameFilter(const FilterEntry &entry)
{
    // Matches a closing bracket group only if it holds a star, so an ordinary remark stays: "Data
    // (old)" with "*.dat" becomes "Data (old) (*.dat)".
    static const QRegularExpression shownPatterns(QStringLiteral("\\s*\\([^()]*\\*[^()]*\\)\\s*$"));
    QString description = entry.description;
    description.remove(shownPatterns);
    return QStringLiteral("%1 (%2)").arg(description, entry.patterns);
}

// The extension an entry's first pattern names ("*.html" gives "html"); empty for "*.*".
QString extensionOf(const FilterEntry &entry)
{
    // Only the first pattern counts: "*.htm *.html" gives "htm". A pattern such as "report*.txt"
    // does not start with "*." and gives nothing, nor does one with a wildcard in the extension
    // itself.
    const QString first = entry.patterns.section(QLatin1Char(' '), 0, 0);
    if (!first.startsWith(QLatin1String("*.")))
        return QString();
    const QString extension = first.mid(2);
    if (extension.isEmpty() || extension.contains(QLatin1Char('*'))
        || extension.contains(QLatin1Char('?')))
        return QString();
    return extension;
}

// The folder the next dialog without a folder of its own starts in: the last one a user chose a
// file in, else the user's documents.
QString &lastFolder()
{
    // One value for the whole program, returned by reference so that Execute can assign to it; it
    // is forgotten when the program ends.
    static QString folder;
    return folder;
}

QString startFolder()
{
    // The folder is checked again each time, as it may have been deleted or unmounted since. The
    // home folder is the last resort when there is no documents folder either.
    if (!lastFolder().isEmpty() && QFileInfo(lastFolder()).isDir())
        return lastFolder();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

// The places of the dialog's side bar keep their whole names: a translated one ("Komputer") is
// wider than the room the toolkit gives the bar.
void showSideBarNamesWhole(QFileDialog &dlg)
{
    // The two widgets are found by the object names Qt gives them inside its own dialog. Where
    // either is not found, the dialog keeps its usual widths.
    auto *sidebar = dlg.findChild<QListView *>(QStringLiteral("sidebar"));
    auto *splitter = dlg.findChild<QSplitter *>(QStringLiteral("splitter"));
    if (!sidebar || !splitter || !sidebar->model())
        return;
    int need = 0;
    for (int row = 0; row < sidebar->model()->rowCount(); ++row)
        need = std::max(need, sidebar->sizeHintForIndex(sidebar->model()->index(row, 0)).width());
    // Room for what surrounds the names: the list's frame, and a scroll bar in case one appears.
    need += sidebar->width() - sidebar->viewport()->width()
        + sidebar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, sidebar);
    QList<int> sizes = splitter->sizes();
    const int index = splitter->indexOf(sidebar);
    if (index < 0 || sizes.size() < 2 || sizes[index] >= need)
        return;
    // The width comes from the neighbouring pane, so the total stays: sizes of 90 and 400 with a
    // need of 130 become 130 and 360. A bar already wide enough was left alone above.
    const int other = index == 0 ? 1 : 0;
    sizes[other] = std::max(0, sizes[other] - (need - sizes[index]));
    sizes[index] = need;
    splitter->setSizes(sizes);
}

} // namespace

int vcl::RunFileDialog(QFileDialog &dlg, const QString &className, const QString &name,
    QStringList &chosen, const QString &text)
{
    // Negative means still open; the modal loop runs until one of the callbacks below stores an
    // answer, so each answer must be zero or more.
    int result = -1;
    chosen.clear();
    // The user's own way of closing the dialog. The first answer stands: after the driver has
    // closed the dialog, a late signal changes neither the result nor the files.
    QObject::connect(&dlg, &QDialog::finished, [&](int r) {
        if (result >= 0)
            return;
        result = r == QDialog::Accepted ? mrOk : mrCancel;
        if (result == mrOk)
            chosen = dlg.selectedFiles();
    });
    dlg.show();
    // Has to follow show(): the splitter has been laid out by then, and its sizes can be measured
    // and changed.
    showSideBarNamesWhole(dlg);

    // The callbacks of `window` and `session` capture this function's locals by reference, so they
    // must not be kept or called after it returns.
    vcl::modal::Window window;
    window.ClassName = className;
    window.Name = name;
    window.Caption = dlg.windowTitle();
    window.Text = text;
    window.Widget = &dlg;
    // Files given this way bypass the dialog's own selection; a following close with mrOk returns
    // them as they are.
    window.setFiles = [&](const QStringList &files) { chosen = files; };
    window.close = [&](int r) {
        result = r;
        dlg.hide();
    };
    vcl::modal::Session session;
    session.stillOpen = [&] { return result < 0; };
    session.forceClose = [&](int r) {
        result = r;
        dlg.hide();
    };
    session.result = [&] { return result; };
    vcl::modal::Run(window, session);
    dlg.hide();
    return result;
}

TOpenDialog::TOpenDialog(TComponent *owner)
    : TComponent(owner)
{ }

// Sets up a fresh dialog from the properties and copies the answer back on success alone: after a
// cancel, FileName, Files, FilterIndex and the remembered folder are as before.
bool TOpenDialog::Execute()
{
    QFileDialog dlg;
    // Qt's own dialog is built of child widgets, which the widening of the side bar depends on; a
    // native one has none to find.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setAcceptMode(saving() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Callers that ask about an existing file themselves leave the option off.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !m_options.Contains(ofOverwritePrompt));
    if (saving())
        dlg.setFileMode(QFileDialog::AnyFile);
    else
        dlg.setFileMode(m_options.Contains(ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                                                               : QFileDialog::ExistingFile);
    if (!m_title.isEmpty())
        dlg.setWindowTitle(m_title);
    const std::vector<FilterEntry> entries = filterEntries(m_filter);
    QStringList filters;
    for (const FilterEntry &entry : entries)
        filters << nameFilter(entry);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // FilterIndex counts from 1, the list from 0. An index out of range is ignored, and the
        // dialog keeps its own first choice.
        if (m_filterIndex >= 1 && m_filterIndex <= filters.size())
            dlg.selectNameFilter(filters.at(m_filterIndex - 1));
    }
    // InitialDir goes first, then the folder of a FileName given with a full path; a bare "a.txt"
    // names no folder, so the remembered one is used.
    if (!m_initialDir.isEmpty())
        dlg.setDirectory(m_initialDir);
    else if (QFileInfo(m_fileName).isAbsolute())
        dlg.setDirectory(QFileInfo(m_fileName).absolutePath());
    else
        dlg.setDirectory(startFolder());
    // Just the bare name is passed: a full path would move the dialog to that file's folder and
    // undo the InitialDir set above.
    if (!m_fileName.isEmpty())
        dlg.selectFile(QFileInfo(m_fileName).fileName());
    dlg.setWindowModality(Qt::ApplicationModal);

    QStringList chosen;
    const int result = vcl::RunFileDialog(dlg, ClassName(), Name(), chosen);
    if (result != mrOk || chosen.isEmpty())
        return false;
    // The type is found again by its text, so of two entries that read the same the first is
    // reported. Without filters this is -1, and FilterIndex stays.
    const int chosenFilter = filters.indexOf(dlg.selectedNameFilter());
    if (chosenFilter >= 0)
        m_filterIndex = chosenFilter + 1;
    // A name without an extension takes the chosen type's, as the system's dialog gives it.
    QString extension = chosenFilter >= 0 ? extensionOf(entries[size_t(chosenFilter)]) : QString();
    if (extension.isEmpty())
        extension = m_defaultExt;
    // With "*.html" chosen, "report" is saved as "report.html", while "report.v2" already has a
    // suffix and stays. Under "*.*" the default extension is used; it is expected without a dot,
    // since the dot is added here.
    for (QString &f : chosen)
        if (saving() && !extension.isEmpty() && QFileInfo(f).suffix().isEmpty())
            f += QLatin1Char('.') + extension;
    m_files = chosen;
    m_fileName = chosen.first();
    lastFolder() = QFileInfo(m_fileName).absolutePath();
    return true;
}
